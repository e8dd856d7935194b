# Run by ctest when it starts (see cw_test_folder): lists the suites of one test program and
# gives ctest one entry per suite, or one entry for the whole program when CW_ONE_PROCESS is set.
# A test process costs more to start than most tests take to run, most of all under the
# sanitizers; the tests of a suite share their fixture and run in one process anyway when the
# program is run by hand. The listing is kept until the program is rebuilt.
#
# Expects CW_TEST_NAME, CW_TEST_EXECUTABLE, CW_TEST_LIST_FILE, CW_ONE_PROCESS, CW_TEST_TIMEOUT.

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
    # Suites are the lines that do not start with a space: "Suite." or "Prefix/Suite.  # TypeParam".
    # Matched in the whole text, as a test's printed parameter may hold list separators.
    set(suites "")
    string(REGEX MATCHALL "\n[^ \n#][^ \n]*\\." heads "\n${listing}")
    foreach(head IN LISTS heads)
      string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${head}")
      list(APPEND suites "${suite}")
    endforeach()
    file(WRITE "${CW_TEST_LIST_FILE}" "set(cw_suites [==[${suites}]==])\n")
  endif()
  include("${CW_TEST_LIST_FILE}")
  foreach(suite IN LISTS cw_suites)
    add_test("${suite}" "${CW_TEST_EXECUTABLE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${cw_test_environment}" TIMEOUT ${CW_TEST_TIMEOUT})
  endforeach()
endif()
