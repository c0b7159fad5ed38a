# Holds every #include "FOLDER/NAME" of the project's folders to the layer table that
# kalendro_layer_table wrote from the links: a file may include the headers of the targets
# its own target reaches, and no others. A header belongs to its folder's target by the same
# names the build sorts sources by (posix_*, fake_* and memory_*, *_test*); main.cpp is the
# program's. Every wrong edge is named; any makes the check fail.
# Usage: cmake -DLAYERS=FILE -DSOURCE_DIR=DIR -P CheckIncludes.cmake
cmake_minimum_required(VERSION 3.20)
include(${LAYERS})

# The target a file of `folder` named `name` is built into, or whose header it is.
function(owner folder name out)
  if(name MATCHES "_test\\.cpp$|_test\\.h$|_test_support\\.h$")
    set(target ${folder}_tests)
  elseif(name MATCHES "^posix_")
    set(target ${folder}_posix)
  elseif(name MATCHES "^(fake|memory)_|_fuzz\\.cpp$")
    set(target ${folder}_doubles)
  elseif(name STREQUAL "main.cpp")
    set(target kalendro)
  else()
    set(target ${folder})
  endif()
  if(NOT DEFINED layer_${target})
    set(target ${folder})  # a folder without that target keeps such files in its own
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

set(wrong "")
foreach(folder IN LISTS kalendro_folders)
  file(GLOB files RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.h)
  foreach(name IN LISTS files)
    owner(${folder} ${name} target)
    file(STRINGS ${SOURCE_DIR}/${folder}/${name} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/([^\"]+)\".*" "\\1;\\2" edge "${line}")
      list(GET edge 0 to_folder)
      list(GET edge 1 to_name)
      if(NOT IS_DIRECTORY ${SOURCE_DIR}/${to_folder})
        continue()
      endif()
      get_filename_component(to_name ${to_name} NAME)
      owner(${to_folder} ${to_name} to_target)
      if(NOT to_target STREQUAL target AND NOT to_target IN_LIST layer_${target})
        list(APPEND wrong "${folder}/${name} (${target}) includes ${to_folder}/${to_name} (${to_target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
list(LENGTH kalendro_folders count)
message(STATUS "the includes of ${count} folders keep to the layers")
