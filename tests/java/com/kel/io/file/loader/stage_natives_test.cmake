# The jar's native layout, as the build stages it: every <platform>/<libname>
# under the bundled directory goes in with its checksum, the host's own build
# wins over a bundled one for the host's platform (a release jar, built without
# it, carries the bundled one), and a directory that names
# no platform stops the build.
#   cmake -DSTAGE_SCRIPT=FILE -DWORK=DIR -DHOST_LIBRARY=FILE -P stage_natives_test.cmake
cmake_minimum_required(VERSION 3.20)

# expect(MESSAGE CONDITION...): fails the test with MESSAGE unless CONDITION holds.
function(expect message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

function(stage bundled result_variable)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSTAGE=${WORK}/stage" "-DHOST_LIBRARY=${HOST_LIBRARY}"
    -DHOST_PLATFORM=linux-x86_64 -DHOST_LIBNAME=libventrix.so "-DBUNDLED=${bundled}" -P "${STAGE_SCRIPT}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${result_variable} "${result}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(bundled "${WORK}/bundled")
file(WRITE "${bundled}/linux-aarch64/libventrix.so" "an aarch64 build")
file(WRITE "${bundled}/linux-x86_64-musl/libventrix.so" "a musl build")
file(WRITE "${bundled}/macos-aarch64/libventrix.dylib" "a macOS build")
file(WRITE "${bundled}/linux-x86_64/libventrix.so" "a stale host build")
file(WRITE "${bundled}/README" "not a library")
# A stage left from an earlier build with another platform is cleared.
file(WRITE "${WORK}/stage/com/kel/io/file/native/macos-x86_64/libventrix.dylib" "left over")

stage("${bundled}" result)
expect("staging failed: ${errors}" result EQUAL 0)
set(native "${WORK}/stage/com/kel/io/file/native")
file(GLOB_RECURSE staged RELATIVE "${native}" "${native}/*")
list(SORT staged)
set(expected linux-aarch64/libventrix.so linux-aarch64/libventrix.so.sha256
  linux-x86_64-musl/libventrix.so linux-x86_64-musl/libventrix.so.sha256
  linux-x86_64/libventrix.so linux-x86_64/libventrix.so.sha256
  macos-aarch64/libventrix.dylib macos-aarch64/libventrix.dylib.sha256)
expect("staged: ${staged}" staged STREQUAL expected)

foreach(library IN ITEMS linux-aarch64/libventrix.so linux-x86_64-musl/libventrix.so
    macos-aarch64/libventrix.dylib linux-x86_64/libventrix.so)
  file(SHA256 "${native}/${library}" sum)
  file(READ "${native}/${library}.sha256" line)
  get_filename_component(name "${library}" NAME)
  set(want "${sum}  ${name}\n")
  expect("${library}.sha256 holds '${line}'" line STREQUAL want)
endforeach()
file(SHA256 "${native}/linux-x86_64/libventrix.so" host_sum)
file(SHA256 "${HOST_LIBRARY}" built_sum)
expect("the host's own build is not the one staged" host_sum STREQUAL built_sum)

# A release jar: no host build given, the bundled library serves the host's platform too.
set(saved_host "${HOST_LIBRARY}")
set(HOST_LIBRARY "")
stage("${bundled}" result)
set(HOST_LIBRARY "${saved_host}")
expect("staging without a host build failed: ${errors}" result EQUAL 0)
file(READ "${native}/linux-x86_64/libventrix.so" release_host)
expect("without a host build, the bundled one is not staged" release_host STREQUAL "a stale host build")

file(WRITE "${bundled}/macos-arm64/libventrix.dylib" "a misnamed platform")
stage("${bundled}" result)
expect("a directory naming no platform was staged" NOT result EQUAL 0)
string(FIND "${errors}" "macos-arm64 is none of the platforms" found)
expect("unclear error: ${errors}" found GREATER -1)
file(REMOVE_RECURSE "${WORK}")
message(STATUS "stage: layout, checksums and platform names as expected")
