# Run by ctest when it starts (see cw_test_folder): lists the suites of one test program and
# gives ctest one entry per group of whole suites of about CW_TESTS_PER_PROCESS tests, or one
# entry for the whole program when CW_ONE_PROCESS is set. A test process costs more to start
# than most tests take to run, a second under the sanitizers (loading some hundred libraries,
# registering the program's globals, the leak check at its end); the tests run in one process
# anyway when the program is run by hand. The listing is kept until the program is rebuilt.
#
# Expects CW_TEST_NAME, CW_TEST_EXECUTABLE, CW_TEST_LIST_FILE, CW_ONE_PROCESS,
# CW_TESTS_PER_PROCESS, CW_TEST_TIMEOUT.

set(cw_test_environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
if(NOT EXISTS "${CW_TEST_EXECUTABLE}")
  add_test("${CW_TEST_NAME}_NOT_BUILT" "${CW_TEST_NAME}_NOT_BUILT")
elseif(CW_ONE_PROCESS)
  add_test("${CW_TEST_NAME}" "${CW_TEST_EXECUTABLE}")
  # Started first: it is the longest entry of the run.
  set_tests_properties("${CW_TEST_NAME}" PROPERTIES ENVIRONMENT "${cw_test_environment}"
                      TIMEOUT ${CW_TEST_TIMEOUT} COST 1000)
else()
  if(NOT EXISTS "${CW_TEST_LIST_FILE}" OR "${CW_TEST_EXECUTABLE}" IS_NEWER_THAN "${CW_TEST_LIST_FILE}")
    execute_process(
      COMMAND "${CW_TEST_EXECUTABLE}" --gtest_list_tests
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE errors
      RESULT_VARIABLE result
      TIMEOUT 120)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${CW_TEST_EXECUTABLE} could not list its tests (${result}):\n${listing}\n${errors}")
    endif()
    # Suites are the lines that do not start with a space ("Suite." or "Prefix/Suite.  # TypeParam"),
    # their tests the lines below them. A printed parameter may hold CMake's list characters.
    string(REGEX REPLACE "[];[]" "_" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(groups "")
    set(group "")
    set(tests 0)
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.")
        if(tests GREATER_EQUAL CW_TESTS_PER_PROCESS)
          list(APPEND groups "${group}")
          set(group "")
          set(tests 0)
        endif()
        if(group)
          string(APPEND group "+")
        endif()
        string(APPEND group "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  [^ ]")
        math(EXPR tests "${tests} + 1")
      endif()
    endforeach()
    if(group)
      list(APPEND groups "${group}")
    endif()
    file(WRITE "${CW_TEST_LIST_FILE}" "set(cw_groups [==[${groups}]==])\n")
  endif()
  include("${CW_TEST_LIST_FILE}")
  # An entry is named after its suites, so that "ctest -R Suite" finds a suite's entry.
  foreach(group IN LISTS cw_groups)
    string(REPLACE "+" ".*:" filter "${group}.*")
    add_test("${group}" "${CW_TEST_EXECUTABLE}" "--gtest_filter=${filter}")
    set_tests_properties("${group}" PROPERTIES ENVIRONMENT "${cw_test_environment}" TIMEOUT ${CW_TEST_TIMEOUT})
  endforeach()
endif()
