# The toolchain of a release platform: Zig's clang for one target, with its own libc for
# that target (glibc 2.17's interfaces, musl, macOS's SDK stubs), so that one machine builds
# every platform the jar serves. scripts/release.sh configures one build per platform:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/zig.cmake -DVENTRIX_ZIG=ZIG
#         -DVENTRIX_ZIG_TARGET=TARGET [-DVENTRIX_MACOS_VERSION=V] ...
# (the targets and the versions are those of scripts/platforms.sh). Zig's driver is reached
# through zig-driver.sh, which puts the target first and speaks the link options CMake writes
# in the form Zig takes; macOS libraries are linked by ld64.lld-14 (ld64.sh).

# try_compile projects read this file again: they get the same target.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VENTRIX_ZIG VENTRIX_ZIG_TARGET VENTRIX_MACOS_VERSION)
if(NOT VENTRIX_ZIG OR NOT VENTRIX_ZIG_TARGET)
  message(FATAL_ERROR "cmake/toolchains/zig.cmake needs VENTRIX_ZIG and VENTRIX_ZIG_TARGET")
endif()

string(REGEX MATCH "^[^-]+" VENTRIX_ZIG_ARCH "${VENTRIX_ZIG_TARGET}")
set(CMAKE_SYSTEM_PROCESSOR ${VENTRIX_ZIG_ARCH})
if(VENTRIX_ZIG_TARGET MATCHES "-macos")
  set(CMAKE_SYSTEM_NAME Darwin)
  set(CMAKE_SYSTEM_VERSION 20)
else()
  set(CMAKE_SYSTEM_NAME Linux)
endif()
# The glibc targets name their glibc's version (x86_64-linux-gnu.2.17).
if(VENTRIX_ZIG_TARGET MATCHES "-linux-gnu\\.2\\.([0-9]+)$" AND CMAKE_MATCH_1 LESS 33)
  set(VENTRIX_GLIBC_BEFORE_2_33 ON)
endif()

# One driver script per language and build, naming the compiler and the target once.
set(VENTRIX_ZIG_DRIVERS "${CMAKE_BINARY_DIR}/zig-driver")
foreach(language cc c++)
  file(CONFIGURE OUTPUT "${VENTRIX_ZIG_DRIVERS}/zig-${language}" CONTENT
    "#!/bin/sh\nexec '${CMAKE_CURRENT_LIST_DIR}/zig-driver.sh' '${VENTRIX_ZIG}' ${language} '${VENTRIX_ZIG_TARGET}' \"$@\"\n")
  file(CHMOD "${VENTRIX_ZIG_DRIVERS}/zig-${language}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER "${VENTRIX_ZIG_DRIVERS}/zig-cc")
set(CMAKE_CXX_COMPILER "${VENTRIX_ZIG_DRIVERS}/zig-c++")

# The release's code generation: -O2 with the library's assertions kept, every function and
# object in a section of its own so that the linker drops what nothing reaches.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_RELEASE "-O2" CACHE STRING "Release flags of the cross build")
set(CMAKE_CXX_FLAGS_RELEASE "-O2" CACHE STRING "Release flags of the cross build")

# The link rules (set after CMake's own for the platform): link-rules.cmake.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-s -Wl,--gc-sections")
else()
  if(VENTRIX_ZIG_ARCH STREQUAL "aarch64")
    set(VENTRIX_MACHO_ARCH arm64)
  else()
    set(VENTRIX_MACHO_ARCH ${VENTRIX_ZIG_ARCH})
  endif()
  get_filename_component(VENTRIX_ZIG_LIB "${VENTRIX_ZIG}" DIRECTORY)
  set(VENTRIX_LIBSYSTEM_STUB "${VENTRIX_ZIG_LIB}/lib/libc/darwin/libSystem.11.tbd")
endif()
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX "${CMAKE_CURRENT_LIST_DIR}/link-rules.cmake")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
