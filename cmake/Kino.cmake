# Helpers shared by every folder's CMakeLists.

set(KINO_WARNINGS -Wall -Wextra)

# Layering: every library, test program, benchmark and program names the folder it is built from
# and the libraries of ours it uses (DEPS). kino_write_layering() writes them down for the CTest
# test "include_layering" (cmake/CheckLayering.cmake): a source may include headers of its own
# folder and of the folders of the libraries it depends on, directly or through their DEPS.
#   kind: lib (owns the folder's headers), exe, test, bench
function(kino_register_folder kind target dir)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  file(RELATIVE_PATH declaredIn ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(ours)
  foreach(dep ${ARGN})
    if(dep MATCHES "^kino_")
      list(APPEND ours ${dep})
    endif()
  endforeach()
  list(JOIN ours "," ours)
  set_property(GLOBAL APPEND PROPERTY KINO_LAYERING "${kind}|${target}|${rel}|${ours}|${declaredIn}")
endfunction()

# Writes <build>/layering.txt and adds the include check; called once, after every folder.
function(kino_write_layering)
  get_property(entries GLOBAL PROPERTY KINO_LAYERING)
  list(JOIN entries "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/layering.txt "${text}\n")
  if(KINO_BUILD_TESTS)
    add_test(NAME include_layering
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYERING=${CMAKE_BINARY_DIR}/layering.txt
              -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake)
    add_test(NAME include_layering_selftest
      COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayeringSelfTest.cmake)
    set_tests_properties(include_layering include_layering_selftest PROPERTIES LABELS layering)
  endif()
endfunction()

# One static library per source folder: every .cpp/.h/.ui directly in the folder (not below it).
#   kino_add_library(<target> [DEPS <targets...>] [ALONE <files...>])
# DEPS names every library of ours whose headers the folder includes, and the third-party targets
# it uses; they are linked PUBLIC, so users of the library get them too. ALONE: see kino_unity.
function(kino_add_library target)
  cmake_parse_arguments(A "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KINO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  kino_precompile(${target})
  kino_unity(${target} ${A_ALONE})
  kino_register_folder(lib ${target} ${CMAKE_CURRENT_SOURCE_DIR} ${A_DEPS})
endfunction()

# A program from every .cpp/.h/.ui directly in a folder (DIR, relative to the current one; default
# the current folder).
#   kino_add_executable(<target> [DIR <folder>] DEPS <targets...> [ALONE <files...>])
function(kino_add_executable target)
  cmake_parse_arguments(A "" "DIR" "DEPS;ALONE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  add_executable(${target} ${srcs})
  if(KINO_TSAN)
    # Qt's locks made visible to ThreadSanitizer in the program too (the TSan build only), so the
    # program run by the application tests reports only what the test programs would.
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/QtLockAnnotations.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/InLibraryHooks.cpp)
  endif()
  target_compile_options(${target} PRIVATE ${KINO_WARNINGS})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
  kino_precompile(${target})
  kino_unity(${target} ${A_ALONE})
  kino_register_folder(exe ${target} ${dir} ${A_DEPS})
endfunction()

# Qt, the standard library and OSG's maths are in nearly every translation unit. One target, kino_pch,
# precompiles them once for the whole build and every library, program, test and benchmark of ours
# reuses its header (REUSE_FROM); kino_add_pch() creates it before the first folder.
function(kino_add_pch)
  file(WRITE ${CMAKE_BINARY_DIR}/kino_pch.cpp "// The shared precompiled header's own translation unit.\n")
  add_library(kino_pch OBJECT ${CMAKE_BINARY_DIR}/kino_pch.cpp)
  set_target_properties(kino_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(kino_pch PRIVATE Qt5::Core OSG::osg)
  target_precompile_headers(kino_pch PRIVATE
    <vector> <string> <map> <memory> <mutex> <cmath> <cstdint> <cstring> <algorithm>
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVector> <QtCore/QMap>
    <QtCore/QDebug> <QtCore/QVariant>
    <osg/Quat> <osg/Vec3f> <osg/Vec3d> <osg/Matrixd> <osg/ref_ptr>)
endfunction()

# GCC uses a precompiled header only with the position-independence it was built with: the shared
# one is position-independent library code (-fPIC), so programs compile their objects that way too
# (they still link as position-independent executables).
function(kino_precompile target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  target_precompile_headers(${target} REUSE_FROM kino_pch)
endfunction()

# Most of a file's compile time goes to parsing and instantiating the same templates (Qt's, the
# standard library's, OSG's, GoogleTest's) that the other files of its target use too. A unity build
# compiles the files of a target in batches of KINO_UNITY_BATCH, one translation unit each, so each
# batch does that work once. With KINO_UNITY=OFF a touched file recompiles alone (README,
# "Rebuilding").
#   kino_unity(<target> [<file>...])
# The files named are compiled on their own: their file-local names (in an anonymous namespace or
# static) clash with another file's of the same target, or a file of a helper namespace's names
# brought into view (using namespace) would make them ambiguous.
option(KINO_UNITY "Compile each target's files in batches (unity build)" ON)
set(KINO_UNITY_BATCH 16 CACHE STRING "Files per translation unit of a unity build")
function(kino_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KINO_UNITY}
    UNITY_BUILD_BATCH_SIZE ${KINO_UNITY_BATCH})
  foreach(file ${ARGN})
    set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The moc file of a test program or benchmark is nearly always empty (their classes' moc output is
# included by their own files): loading the precompiled header would cost more than the file.
function(kino_skip_empty_moc_pch target)
  get_target_property(bin ${target} BINARY_DIR)
  set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Test programs are compiled for the checks, not for speed: in an optimised build their own files
# are compiled with -O1 (the libraries and programs under test keep the build type's flags, -O2 in
# the sanitized build). It saves only a few per cent of a test file's time, most of which is
# template instantiation that the unity batches save.
# A unity batch includes the test files, so GCC takes a fixture in a file's anonymous namespace
# for one declared in a header and warns that the test classes derived from it use it.
set(KINO_TEST_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1> $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

# OpenSceneGraph's libraries as targets (OSG::osg, OSG::osgText, ...), so each library links only
# the parts it uses. ${OPENSCENEGRAPH_LIBRARIES} still names all of them.
function(kino_osg_targets)
  add_library(OSG::osg INTERFACE IMPORTED GLOBAL)
  target_link_libraries(OSG::osg INTERFACE ${OSG_LIBRARIES} ${OPENTHREADS_LIBRARIES})
  target_include_directories(OSG::osg SYSTEM INTERFACE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  foreach(part osgDB osgViewer osgGA osgUtil osgText osgFX osgAnimation)
    string(TOUPPER ${part} upper)
    add_library(OSG::${part} INTERFACE IMPORTED GLOBAL)
    target_link_libraries(OSG::${part} INTERFACE ${${upper}_LIBRARIES} OSG::osg)
  endforeach()
endfunction()

# The shared test entry (tests/support/test_main.cpp) compiled once per kind of test program and
# linked into every program of that kind: core (QCoreApplication), gui (QApplication) and gl
# (QApplication with OpenGL prepared as the program does).
function(kino_test_entry kind)
  set(lib kino_test_main_${kind})
  if(TARGET ${lib})
    return()
  endif()
  add_library(${lib} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  if(KINO_TSAN)
    # Qt's locks made visible to ThreadSanitizer (the TSan build only).
    target_sources(${lib} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/QtLockAnnotations.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/support/InLibraryHooks.cpp)
  endif()
  set_target_properties(${lib} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_compile_options(${lib} PRIVATE ${KINO_WARNINGS})
  # The run folder is made from the build folder (test_main.cpp), wherever the program starts.
  target_compile_definitions(${lib} PRIVATE KINO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KINO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${lib} PRIVATE GTest::gtest Qt5::Core)
  if(kind STREQUAL "gui" OR kind STREQUAL "gl")
    target_link_libraries(${lib} PRIVATE Qt5::Widgets)
    target_compile_definitions(${lib} PRIVATE KINO_TEST_GUI=1)
  endif()
  if(kind STREQUAL "gl")
    target_link_libraries(${lib} PRIVATE kino_scene)
    target_compile_definitions(${lib} PRIVATE KINO_TEST_GL=1)
  endif()
  kino_precompile(${lib})
endfunction()

# One GoogleTest executable per test folder: every .cpp directly in the folder.
#   kino_add_test(<name> DEPS <targets...> [GUI] [GL] [ALONE <files...>])
#   GUI: the tests use widgets, so they run with a QApplication (offscreen platform); without it a
#        QCoreApplication runs them and Qt's widgets are not linked.
#   GL:  needs an OpenGL display (runs under xvfb-run); the test entry prepares OpenGL as the program
#        does, so the program's DEPS must include kino_scene.
#   ALONE: files compiled on their own in a unity build (kino_unity).
#   SERIAL: its tests run while no other test does (they measure time end to end).
function(kino_add_test name)
  cmake_parse_arguments(A "GL;GUI;SERIAL" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(entry core)
  if(A_GL)
    set(entry gl)
  elseif(A_GUI)
    set(entry gui)
  endif()
  kino_test_entry(${entry})
  add_executable(${name} ${srcs} $<TARGET_OBJECTS:kino_test_main_${entry}>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE ${KINO_WARNINGS} ${KINO_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Qt5::Test)
  target_compile_definitions(${name} PRIVATE KINO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(A_GUI OR A_GL)
    target_link_libraries(${name} PRIVATE Qt5::Widgets)
  endif()
  kino_precompile(${name})
  kino_unity(${name} ${A_ALONE})
  kino_skip_empty_moc_pch(${name})
  kino_register_folder(test ${name} ${CMAKE_CURRENT_SOURCE_DIR} ${A_DEPS})
  set(env "QT_QPA_PLATFORM=offscreen")
  set(props ENVIRONMENT "${env}" LABELS "${name}" TIMEOUT 600)
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# One Google Benchmark program per bench folder: every .cpp directly in the folder.
#   kino_add_bench(<name> DEPS <targets...> [ALONE <files...>])
function(kino_add_bench name)
  cmake_parse_arguments(A "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  kino_precompile(${name})
  kino_unity(${name} ${A_ALONE})
  kino_skip_empty_moc_pch(${name})
  add_dependencies(bench ${name})
  kino_register_folder(bench ${name} ${CMAKE_CURRENT_SOURCE_DIR} ${A_DEPS})
endfunction()
