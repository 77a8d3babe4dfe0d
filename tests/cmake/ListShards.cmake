# Writes the CTest file of one test program: its tests in shards of about
# PER_SHARD tests. In: PROGRAM, NAME, OUTPUT, WORKING_DIRECTORY, PER_SHARD,
# ENVIRONMENT (a list).
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result
                TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${_result}):\n${_listing}\n${_errors}")
endif()

# Suite lines start in the first column; test lines are indented.
string(REGEX MATCHALL "\n  [^\n]+" _tests "\n${_listing}")
list(LENGTH _tests _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} listed no test:\n${_listing}")
endif()
if(NOT PER_SHARD GREATER 0)
  set(PER_SHARD 100)
endif()
math(EXPR _shards "(${_count} + ${PER_SHARD} - 1) / ${PER_SHARD}")
math(EXPR _last "${_shards} - 1")
set(_out "")
foreach(_i RANGE ${_last})
  set(_test "${NAME}.part${_i}")
  string(APPEND _out
    "add_test([==[${_test}]==] [==[${PROGRAM}]==])\n"
    "set_tests_properties([==[${_test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}]==])\n")
endforeach()
file(WRITE ${OUTPUT} "${_out}")
