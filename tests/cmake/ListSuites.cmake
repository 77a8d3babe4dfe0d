# Writes the CTest file of one test program: a test per GoogleTest suite.
# In: PROGRAM, NAME, OUTPUT, WORKING_DIRECTORY, ENVIRONMENT (a list).
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result
                TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${_result}):\n${_listing}\n${_errors}")
endif()

# Suite lines start in the first column and end in a dot ("Suite.",
# "Instance/Suite.", "Typed/0.  # TypeParam = ..."); test lines are indented.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_out "")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(_suite ${CMAKE_MATCH_1})
    set(_test "${NAME}.${_suite}")
    string(APPEND _out
      "add_test([==[${_test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
if(_count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} listed no test suite:\n${_listing}")
endif()
file(WRITE ${OUTPUT} "${_out}")
