# Registers the tests of one GoogleTest binary with CTest, a few tests to a process.
#
# Every test process of the sanitizer build costs about half a second of CPU before and after its
# test (the sanitizers' start-up and the leak check at exit), more than most tests themselves, and
# the suite has thousands. So the tests of a suite run together, in batches of at most
# BATCH_SIZE tests, each batch a CTest case named "Suite.*" (or "Suite.* (k of n)" when the suite
# has several batches). The suites named in SOLO_SUITES start the game or drive whole races: each
# of their tests stays a case of its own ("Suite.Test"), so that CTest spreads them over the cores
# and each shows its own time. A failed batch names its failed tests in its output
# ("[  FAILED  ] Suite.Test"); QUAVARO_TEST_BATCHES=OFF at configure time registers every test
# on its own again.
#
# Run in script mode (cmake -P) by the include file that tests/CMakeLists.txt gives CTest, before
# the tests run, whenever the binary is newer than the list written last time. Inputs:
#   TEST_EXECUTABLE   the test binary
#   CTEST_FILE        the CTest script to write
#   WORKING_DIR       where the tests run
#   SOLO_SUITES       suites whose tests run one to a process (";"-separated)
#   WINDOW_SUITES     solo suites whose tests drive the game in a window of the shared X server:
#                     each such case counts as two of CTest's jobs (";"-separated, may be empty)
#   BATCH_SIZE        the most tests a batch holds; 1 registers every test on its own
#   TEST_ENVIRONMENT  the ENVIRONMENT property of every case

cmake_minimum_required(VERSION 3.16)

foreach(var TEST_EXECUTABLE CTEST_FILE WORKING_DIR BATCH_SIZE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "register_tests.cmake: ${var} is not set")
  endif()
endforeach()

# The sanitizer build lists its tests in seconds on a loaded machine.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 300
  RESULT_VARIABLE result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "register_tests.cmake: listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: "Suite." lines, each followed by its "  Test" lines; a parameterised suite or test
# carries a comment after "#" (its parameter), which is not part of the name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[^ ]")
    # "Suite." names a suite; its tests follow.
    string(REGEX REPLACE "\\.$" "" suite "${name}")
    list(APPEND suites "${suite}")
    set(tests_of_${suite} "")
  elseif(suite STREQUAL "")
    message(FATAL_ERROR "register_tests.cmake: a test before any suite in the listing: '${line}'")
  else()
    list(APPEND tests_of_${suite} "${name}")
  endif()
endforeach()
if(suites STREQUAL "")
  message(FATAL_ERROR "register_tests.cmake: ${TEST_EXECUTABLE} listed no tests:\n${listing}")
endif()

set(script "# Written by register_tests.cmake from the listing of ${TEST_EXECUTABLE}; do not edit.\n")
set(count 0)

# Quotes a value for the written CTest script.
macro(quoted out value)
  string(REPLACE "\\" "\\\\" _q "${value}")
  string(REPLACE "\"" "\\\"" _q "${_q}")
  string(REPLACE "$" "\\$" _q "${_q}")
  set(${out} "\"${_q}\"")
endmacro()

# One CTest case running FILTER under NAME; SINGLE marks a case of one test, which reports a
# skipped test as skipped (a batch passes when its tests pass or skip).
macro(add_case name filter single disabled)
  set(_window FALSE)
  string(REGEX REPLACE "\\..*$" "" _suite "${name}")
  if(_suite IN_LIST WINDOW_SUITES)
    set(_window TRUE)
  endif()
  quoted(_name "${name}")
  quoted(_exe "${TEST_EXECUTABLE}")
  quoted(_filter "--gtest_filter=${filter}")
  quoted(_dir "${WORKING_DIR}")
  quoted(_env "${TEST_ENVIRONMENT}")
  string(APPEND script "add_test(${_name} ${_exe} ${_filter} --gtest_also_run_disabled_tests)\n")
  string(APPEND script "set_tests_properties(${_name} PROPERTIES WORKING_DIRECTORY ${_dir} ENVIRONMENT ${_env}")
  if(${single})
    string(APPEND script " SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\"")
  endif()
  if(${disabled})
    string(APPEND script " DISABLED TRUE")
  endif()
  # A window test runs the game beside the test, and every game's frames go through the one X
  # server, which draws for all of them: counted as two jobs, half as many of them run at once as
  # CTest runs jobs, and each gets its frames in time on a loaded machine.
  if(_window)
    string(APPEND script " PROCESSORS 2")
  endif()
  string(APPEND script ")\n")
  math(EXPR count "${count} + 1")
endmacro()

foreach(suite IN LISTS suites)
  set(enabled "")
  foreach(test IN LISTS tests_of_${suite})
    # A disabled test stays listed (CTest shows it as not run) but never joins a batch.
    if(suite MATCHES "(^|/)DISABLED_" OR test MATCHES "^DISABLED_")
      add_case("${suite}.${test}" "${suite}.${test}" TRUE TRUE)
    else()
      list(APPEND enabled "${test}")
    endif()
  endforeach()
  list(LENGTH enabled n)
  if(n EQUAL 0)
    continue()
  endif()
  if(BATCH_SIZE LESS_EQUAL 1 OR suite IN_LIST SOLO_SUITES OR n EQUAL 1)
    foreach(test IN LISTS enabled)
      add_case("${suite}.${test}" "${suite}.${test}" TRUE FALSE)
    endforeach()
    continue()
  endif()
  # Batches of equal size, none larger than BATCH_SIZE.
  math(EXPR batches "(${n} + ${BATCH_SIZE} - 1) / ${BATCH_SIZE}")
  math(EXPR per "(${n} + ${batches} - 1) / ${batches}")
  set(k 0)
  set(filter "")
  set(in 0)
  foreach(test IN LISTS enabled)
    if(filter STREQUAL "")
      set(filter "${suite}.${test}")
    else()
      string(APPEND filter ":${suite}.${test}")
    endif()
    math(EXPR in "${in} + 1")
    if(in EQUAL per)
      math(EXPR k "${k} + 1")
      if(batches EQUAL 1)
        add_case("${suite}.*" "${filter}" FALSE FALSE)
      else()
        add_case("${suite}.* (${k} of ${batches})" "${filter}" FALSE FALSE)
      endif()
      set(filter "")
      set(in 0)
    endif()
  endforeach()
  if(NOT filter STREQUAL "")
    math(EXPR k "${k} + 1")
    add_case("${suite}.* (${k} of ${batches})" "${filter}" FALSE FALSE)
  endif()
endforeach()

file(WRITE "${CTEST_FILE}.tmp" "${script}")
file(RENAME "${CTEST_FILE}.tmp" "${CTEST_FILE}")
message(STATUS "register_tests.cmake: ${count} CTest cases written to ${CTEST_FILE}")
