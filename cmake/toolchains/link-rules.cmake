# How a release platform's library is linked (read by CMake after its own rules for the
# platform, through CMAKE_USER_MAKE_RULES_OVERRIDE_CXX in zig.cmake).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # By Zig's C driver: the library takes nothing from the C++ runtime, which zig c++ would
  # link in. Stripped, and what no export reaches dropped (CMAKE_SHARED_LINKER_FLAGS_INIT).
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "<CMAKE_C_COMPILER> <LINK_FLAGS> -shared <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
else()
  # By ld64.lld-14 (ld64.sh), against the SDK's text stubs of libSystem and libiconv.
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "'${CMAKE_CURRENT_LIST_DIR}/ld64.sh' ${VENTRIX_MACHO_ARCH} ${VENTRIX_MACOS_VERSION} '${VENTRIX_LIBSYSTEM_STUB}' '${CMAKE_CURRENT_LIST_DIR}/../macos' -o <TARGET> <OBJECTS> <LINK_FLAGS> <LINK_LIBRARIES>")
endif()
