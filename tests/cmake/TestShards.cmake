# A few CTest tests per test program, each running a share of its tests in
# one process. A test program takes a good part of a second to start under
# the sanitizers, so one process per test (or per suite) spent most of the
# suite's time starting. A program of n tests runs as ceil(n / 100) shards,
# `<program>.part<i>`, through GoogleTest's own sharding
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX); gtest's output names the test that
# failed, and `<program> --gtest_filter=Suite.Test` runs one alone. The tests
# are counted after each build, as gtest_discover_tests lists them.
# SULKA_TESTS_PER_SHARD_<program>, set before the program is added, gives a
# program its own share: one whose start alone costs seconds (many
# libraries loaded and registered under the sanitizers, LeakSanitizer's
# sweep at the end) pays that once for a larger share.
set(_sulka_shard_script ${CMAKE_CURRENT_LIST_DIR}/ListShards.cmake)
# Starting and ending a process costs about a CPU-second under the
# sanitizers (the loader relocating the shared libraries, the leak check at
# the end), more than most shards of 40 took to run their tests.
set(SULKA_TESTS_PER_SHARD 100)

function(sulka_discover_shards target)
  cmake_parse_arguments(A "" "" "ENVIRONMENT" ${ARGN})
  set(_per ${SULKA_TESTS_PER_SHARD})
  if(DEFINED SULKA_TESTS_PER_SHARD_${target})
    set(_per ${SULKA_TESTS_PER_SHARD_${target}})
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR})
  set(_shards ${_dir}/${target}_shards.cmake)
  set(_include ${_dir}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD BYPRODUCTS ${_shards}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D NAME=${target}
            -D OUTPUT=${_shards} -D WORKING_DIRECTORY=${_dir} "-D ENVIRONMENT=${A_ENVIRONMENT}"
            -D PER_SHARD=${_per} -P ${_sulka_shard_script}
    VERBATIM)
  file(WRITE ${_include}
    "if(EXISTS \"${_shards}\")\n"
    "  include(\"${_shards}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
