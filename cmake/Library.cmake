# The library as every build of it compiles it: its sources and its compile options and
# definitions. Included by the main build and by the fuzz targets' build (fuzz/), so that
# the fuzzers run the very code, with the very warnings, that ships.
#   VENTRIX_ROOT     the source root (set before including)
#   VENTRIX_VERSION  the project's version (set before including)
#   VENTRIX_GLIBC_BEFORE_2_33  set for a library for glibc older than 2.33
# sets VENTRIX_PLATFORM_SUFFIX, VENTRIX_SOURCES, VENTRIX_LIBRARY_OPTIONS, VENTRIX_LIBRARY_DEFINITIONS.

# src/posix/ is the floor under the JNI natives of src/jni/: NAME.hpp declares a
# concern, NAME.cpp implements what is the same on every system, NAME_linux.cpp
# and NAME_macos.cpp what differs; a build takes the OS-neutral files and those
# of its own system.
if(APPLE)
  set(VENTRIX_PLATFORM_SUFFIX macos)
else()
  set(VENTRIX_PLATFORM_SUFFIX linux)
endif()
file(GLOB VENTRIX_POSIX_NEUTRAL_SOURCES CONFIGURE_DEPENDS "${VENTRIX_ROOT}/src/posix/*.cpp")
list(FILTER VENTRIX_POSIX_NEUTRAL_SOURCES EXCLUDE REGEX "_(linux|macos)\\.cpp$")
file(GLOB VENTRIX_SOURCES CONFIGURE_DEPENDS "${VENTRIX_ROOT}/src/core/*.cpp" "${VENTRIX_ROOT}/src/jni/*.cpp"
  "${VENTRIX_ROOT}/src/posix/*_${VENTRIX_PLATFORM_SUFFIX}.cpp")
list(APPEND VENTRIX_SOURCES ${VENTRIX_POSIX_NEUTRAL_SOURCES})
# A library for glibc older than 2.33 (VENTRIX_GLIBC_BEFORE_2_33, set by the release
# toolchain for its glibc 2.17 targets) takes what that glibc lacks from src/compat/.
if(VENTRIX_GLIBC_BEFORE_2_33)
  list(APPEND VENTRIX_SOURCES "${VENTRIX_ROOT}/src/compat/glibc_before_2_33.cpp")
endif()
set(VENTRIX_LIBRARY_OPTIONS -Wall -Wextra -Werror -fno-exceptions -fno-rtti)
# The notice states the version, which the loader reads to pass over other builds.
set(VENTRIX_LIBRARY_DEFINITIONS "VENTRIX_VERSION=\"${VENTRIX_VERSION}\"")
