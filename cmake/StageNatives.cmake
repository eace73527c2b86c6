# Lays out the libraries the jar carries, as
#   STAGE/com/kel/io/file/native/<platform>/<libname>  and  <libname>.sha256 beside it
# (the lower-case hex SHA-256 of the file, then its name).  The host's own build
# (HOST_LIBRARY) goes under the host's platform, in place of a bundled one;
# every <platform>/<libname> found under BUNDLED (optional) goes in too.  With
# HOST_LIBRARY empty (a release jar), the bundled library stands for the host's
# platform as for every other.
#   cmake -DSTAGE=DIR -DHOST_LIBRARY=FILE -DHOST_PLATFORM=NAME -DHOST_LIBNAME=NAME [-DBUNDLED=DIR] -P StageNatives.cmake
cmake_minimum_required(VERSION 3.20)
# The platform names, from the one table of them (scripts/platforms.sh).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../scripts/platforms.sh" entries REGEX "^  \"[a-z0-9_-]+ ")
set(platforms)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^  \"([a-z0-9_-]+) .*" "\\1" platform "${entry}")
  list(APPEND platforms ${platform})
endforeach()
list(LENGTH platforms count)
if(count EQUAL 0)
  message(FATAL_ERROR "no platform table in scripts/platforms.sh")
endif()

function(stage platform name source)
  set(directory "${STAGE}/com/kel/io/file/native/${platform}")
  file(MAKE_DIRECTORY "${directory}")
  file(COPY_FILE "${source}" "${directory}/${name}")
  file(SHA256 "${directory}/${name}" sum)
  file(WRITE "${directory}/${name}.sha256" "${sum}  ${name}\n")
endfunction()

file(REMOVE_RECURSE "${STAGE}")
if(BUNDLED)
  file(GLOB libraries "${BUNDLED}/*/libventrix.so" "${BUNDLED}/*/libventrix.dylib")
  foreach(library IN LISTS libraries)
    get_filename_component(name "${library}" NAME)
    get_filename_component(directory "${library}" DIRECTORY)
    get_filename_component(platform "${directory}" NAME)
    if(NOT platform IN_LIST platforms)
      message(FATAL_ERROR "${library}: ${platform} is none of the platforms ${platforms}")
    endif()
    if(NOT platform STREQUAL HOST_PLATFORM OR NOT HOST_LIBRARY)
      stage(${platform} ${name} "${library}")
    endif()
  endforeach()
endif()
if(HOST_LIBRARY)
  stage(${HOST_PLATFORM} ${HOST_LIBNAME} "${HOST_LIBRARY}")
endif()
