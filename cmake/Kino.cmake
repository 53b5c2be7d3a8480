# Helpers shared by every folder's CMakeLists.

set(KINO_WARNINGS -Wall -Wextra)

# One static library per source folder: every .cpp/.h/.ui directly in the folder (not below it).
#   kino_add_library(<target> [DEPS <targets...>])
function(kino_add_library target)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KINO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  kino_precompile(${target})
endfunction()

# Qt, the standard library and OSG's maths are in nearly every translation unit; precompile them once
# per target.
function(kino_precompile target)
  target_precompile_headers(${target} PRIVATE
    <vector> <string> <map> <memory> <mutex> <cmath> <cstdint> <cstring> <algorithm>
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVector> <QtCore/QMap>
    <QtCore/QDebug> <QtCore/QVariant>
    <osg/Quat> <osg/Vec3f> <osg/Vec3d> <osg/Matrixd> <osg/ref_ptr>)
endfunction()

# One GoogleTest executable per test folder: every .cpp directly in the folder.
#   kino_add_test(<name> DEPS <targets...> [GL])   GL: needs an OpenGL display (runs under xvfb-run)
function(kino_add_test name)
  cmake_parse_arguments(A "GL" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE ${KINO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Qt5::Test Qt5::Widgets)
  target_compile_definitions(${name} PRIVATE KINO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  kino_precompile(${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${env}" LABELS "${name}" TIMEOUT 600)
endfunction()

# One Google Benchmark program per bench folder: every .cpp directly in the folder.
#   kino_add_bench(<name> DEPS <targets...>)
function(kino_add_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(bench ${name})
endfunction()
