# Runs the include check on a small tree with known breaches (cmake/layering-selftest) and fails
# unless it reports each of them, and nothing about the includes that follow the layering.
#   cmake -P cmake/CheckLayeringSelfTest.cmake
cmake_policy(VERSION 3.25)

set(tree ${CMAKE_CURRENT_LIST_DIR}/layering-selftest)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERING=${tree}/layering.txt
          "-DLAYERS=low=0;sink=0;loop=1;high=1"
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the include check passed a tree with breaches:\n${all}")
endif()
set(expected
  "kino_loop depends on itself"
  "src/low/Low.cpp includes \"high/High.h\" from src/high, which kino_low (src/low/CMakeLists.txt) does not depend on: add kino_high to the DEPS"
  "tests/low/test_low.cpp includes \"high/High.h\" from src/high, which test_low (tests/low/CMakeLists.txt) does not depend on: add kino_high"
  "tests/low/test_low.cpp includes \"nowhere/X.h\", but no library owns src/nowhere"
  "src/nowhere has sources (src/nowhere/X.h) but no kino_add_library"
  "kino_sink (src/sink, layer 0) depends on kino_high (src/high, layer 1)"
  "src/stray (kino_stray) is in no layer"
  "7 breach(es)")
foreach(text IN LISTS expected)
  string(FIND "${all}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the include check did not report: ${text}\nIts output:\n${all}")
  endif()
endforeach()
message("include check self-test: every breach reported")
