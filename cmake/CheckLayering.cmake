# The include check (CTest test "include_layering"):
#   cmake -DSOURCE_DIR=<source tree> -DLAYERING=<build>/layering.txt -P cmake/CheckLayering.cmake
#
# layering.txt has one line per library, program, test program and benchmark, written at configure
# time by kino_register_folder (cmake/Kino.cmake):
#   kind|target|folder|deps (comma separated, ours only)|folder of the CMakeLists declaring it
# A library owns the headers of its folder. A source file may include headers of its own folder
# and of the folders owned by the libraries its folder's targets depend on, directly or through
# those libraries' own DEPS. The check also refuses a dependency cycle between libraries, a library
# that depends on a library of a higher layer (LAYERS below), a library folder in no layer, and any
# folder under src/ or tests/ with sources that no target declares. Every breach is listed with the
# file, the included folder and the DEPS to add.

cmake_policy(VERSION 3.25)

# The layers of src/, lowest first: "folder=layer". A library folder takes the layer of the longest
# entry that is the folder or one of its parents; a library may depend on libraries of its own
# layer (the cycle check orders those) or of lower ones. Test programs, benchmarks and programs
# may use any library. The avatar's meshes use OSG alone and the actor draws its bones with them, so
# scene/avatar sits with the actor.
if(NOT DEFINED LAYERS)
  set(LAYERS
    core/tables=0
    platform=1
    core=2
    solver=3 actor=3 takes=3 export=3 streaming=3 devices=3 scene/avatar=3
    scene=4 widgets=4 plots=4 trackers=4 video=4 calibration=4
    docks=5 settings=5 shell=5
    app=6)
endif()

if(NOT SOURCE_DIR OR NOT LAYERING)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<dir> -DLAYERING=<file> -P CheckLayering.cmake")
endif()

file(STRINGS ${LAYERING} entries)
set(libs)
set(folders)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 kind)
  list(GET fields 1 target)
  list(GET fields 2 folder)
  list(GET fields 3 deps)
  list(GET fields 4 declaredIn)
  string(REPLACE "," ";" deps "${deps}")
  set(DEPS_${target} ${deps})
  set(DECLARED_${target} ${declaredIn})
  list(APPEND TARGETS_${folder} ${target})
  list(APPEND folders ${folder})
  if(kind STREQUAL "lib")
    if(DEFINED OWNER_${folder})
      message(SEND_ERROR "folder ${folder} is built into two libraries: ${OWNER_${folder}} and ${target}")
    endif()
    set(OWNER_${folder} ${target})
    set(FOLDER_${target} ${folder})
    list(APPEND libs ${target})
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)

# Every library reachable from a list of dependencies (the list itself included).
function(reachable out)
  set(seen)
  set(work ${ARGN})
  while(work)
    list(POP_FRONT work item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    list(APPEND work ${DEPS_${item}})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(failures 0)

# The layer of a folder under src/ into ${out}, or "" when it is in no layer.
function(layer_of out folder)
  string(REGEX REPLACE "^src/" "" path "${folder}")
  set(best "")
  set(bestLength -1)
  foreach(entry IN LISTS LAYERS)
    string(REGEX REPLACE "=.*" "" prefix "${entry}")
    string(REGEX REPLACE ".*=" "" layer "${entry}")
    string(LENGTH "${prefix}" length)
    if((path STREQUAL prefix OR path MATCHES "^${prefix}/") AND length GREATER bestLength)
      set(best ${layer})
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

foreach(lib IN LISTS libs)
  layer_of(LAYER_${lib} ${FOLDER_${lib}})
  if(LAYER_${lib} STREQUAL "")
    message("LAYERING: ${FOLDER_${lib}} (${lib}) is in no layer: add it to LAYERS in cmake/CheckLayering.cmake.")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(lib IN LISTS libs)
  if(LAYER_${lib} STREQUAL "")
    continue()
  endif()
  foreach(dep IN LISTS DEPS_${lib})
    if(DEFINED LAYER_${dep} AND NOT LAYER_${dep} STREQUAL "" AND LAYER_${dep} GREATER LAYER_${lib})
      message("LAYERING: ${lib} (${FOLDER_${lib}}, layer ${LAYER_${lib}}) depends on ${dep} "
              "(${FOLDER_${dep}}, layer ${LAYER_${dep}}) in ${DECLARED_${lib}}/CMakeLists.txt; a lower "
              "layer never uses a higher one: move what it needs down.")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

foreach(lib IN LISTS libs)
  reachable(below ${DEPS_${lib}})
  if(lib IN_LIST below)
    message("LAYERING: ${lib} depends on itself through its DEPS (${DEPS_${lib}}) in "
            "${DECLARED_${lib}}/CMakeLists.txt; a library may use only libraries below it.")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Allowed folders of each declared folder.
foreach(folder IN LISTS folders)
  set(allowed ${folder})
  foreach(target IN LISTS TARGETS_${folder})
    reachable(uses ${target} ${DEPS_${target}})
    foreach(lib IN LISTS uses)
      if(DEFINED FOLDER_${lib})
        list(APPEND allowed ${FOLDER_${lib}})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(ALLOWED_${folder} ${allowed})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.hpp ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.hpp ${SOURCE_DIR}/bench/*.cpp)
list(SORT files)
set(undeclared)
set(checked 0)
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  if(NOT DEFINED TARGETS_${folder})
    # Benchmarks are declared only when they are configured.
    if(NOT file MATCHES "^bench/" AND NOT folder IN_LIST undeclared)
      list(APPEND undeclared ${folder})
      message("LAYERING: ${folder} has sources (${file}) but no kino_add_library, kino_add_executable, "
              "kino_add_test or kino_add_bench declares it.")
      math(EXPR failures "${failures} + 1")
    endif()
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" path "${line}")
    get_filename_component(incFolder "${path}" DIRECTORY)
    if(incFolder STREQUAL "" OR path MATCHES "^\\.")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" first "${incFolder}")
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${first})
      continue()  # a third-party header
    endif()
    set(incFolder "src/${incFolder}")
    if(NOT DEFINED OWNER_${incFolder})
      message("LAYERING: ${file} includes \"${path}\", but no library owns ${incFolder}.")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    if(incFolder IN_LIST ALLOWED_${folder})
      continue()
    endif()
    set(lib ${OWNER_${incFolder}})
    set(where)
    foreach(target IN LISTS TARGETS_${folder})
      list(APPEND where "${target} (${DECLARED_${target}}/CMakeLists.txt)")
    endforeach()
    list(JOIN where ", " where)
    message("LAYERING: ${file} includes \"${path}\" from ${incFolder}, which ${where} does not depend on: "
            "add ${lib} to the DEPS of ${where}, or move the header down to a library it uses.")
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "include check: ${failures} breach(es) of the declared layering")
endif()
list(LENGTH folders folderCount)
message("include check: ${checked} files in ${folderCount} declared folders follow the declared layering")
