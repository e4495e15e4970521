# Registers the tests of a GoogleTest program with CTest in groups: one CTest
# test runs the tests of one suite, at most KORVO_TEST_GROUP_SIZE of them, in
# one process. Every test still runs and reports in the group's output; only
# the process is shared. A test process of the sanitizer build costs about
# 0.4 s of CPU time before its first test (the sanitizers' shadow memory and
# descriptors), so a thousand one-test processes cost more than the tests.
#
# CTest includes this file when it reads the test list (TEST_INCLUDE_FILES),
# after the program has been built, so that the groups follow the tests the
# program holds. Variables: KORVO_TEST_PROGRAM, KORVO_TEST_WORKING_DIRECTORY,
# KORVO_TEST_GROUP_SIZE.

if(NOT EXISTS "${KORVO_TEST_PROGRAM}")
  add_test(korvo_tests_NOT_BUILT "${KORVO_TEST_PROGRAM}")
  return()
endif()

execute_process(COMMAND "${KORVO_TEST_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${KORVO_TEST_WORKING_DIRECTORY}"
                OUTPUT_VARIABLE korvo_listing
                RESULT_VARIABLE korvo_listing_result)
if(NOT korvo_listing_result EQUAL 0)
  message(FATAL_ERROR "${KORVO_TEST_PROGRAM} --gtest_list_tests failed (${korvo_listing_result}):\n${korvo_listing}")
endif()

# The listing: a line "Suite." (after "Prefix/" for parameterised suites,
# maybe followed by "  # TypeParam = ..."), then a line "  Name" (maybe
# followed by "  # GetParam() = ...") for each of its tests.
# Brackets and semicolons stand only in the comments, which are dropped; a
# list of lines must not hold them.
string(REGEX REPLACE "[][;]" " " korvo_listing "${korvo_listing}")
string(REPLACE "\n" ";" korvo_lines "${korvo_listing}")

set(korvo_suite "")
set(korvo_group "")
set(korvo_group_size 0)
set(korvo_group_number 0)

macro(korvo_flush_group)
  if(korvo_group_size GREATER 0)
    math(EXPR korvo_group_number "${korvo_group_number} + 1")
    string(REGEX REPLACE "\\.$" "" korvo_suite_name "${korvo_suite}")
    set(korvo_name "${korvo_suite_name}:${korvo_group_number}")
    add_test("${korvo_name}" "${KORVO_TEST_PROGRAM}" "--gtest_filter=${korvo_group}")
    set_tests_properties("${korvo_name}" PROPERTIES WORKING_DIRECTORY "${KORVO_TEST_WORKING_DIRECTORY}")
  endif()
  set(korvo_group "")
  set(korvo_group_size 0)
endmacro()

foreach(korvo_line IN LISTS korvo_lines)
  string(REGEX REPLACE " *#.*$" "" korvo_line "${korvo_line}")
  # (korvo_flush_group matches a regular expression too: keep the match.)
  if(korvo_line MATCHES "^([^ ].*\\.)$")
    set(korvo_next_suite "${CMAKE_MATCH_1}")
    korvo_flush_group()
    set(korvo_suite "${korvo_next_suite}")
    set(korvo_group_number 0)
  elseif(korvo_line MATCHES "^  +([^ ]+)$" AND NOT korvo_suite STREQUAL "")
    set(korvo_test "${CMAKE_MATCH_1}")
    if(korvo_group_size EQUAL KORVO_TEST_GROUP_SIZE)
      korvo_flush_group()
    endif()
    if(korvo_group_size GREATER 0)
      string(APPEND korvo_group ":")
    endif()
    string(APPEND korvo_group "${korvo_suite}${korvo_test}")
    math(EXPR korvo_group_size "${korvo_group_size} + 1")
  endif()
endforeach()
korvo_flush_group()
