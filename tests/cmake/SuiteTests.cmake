# One CTest test per GoogleTest suite: a test program starts in a good part
# of a second under the sanitizers, so one process per test spent most of
# the suite's time starting. Each suite runs as
# `<program> --gtest_filter=<Suite>.*` under the name `<program>.<Suite>`;
# gtest's own output names the test that failed. The suites are listed
# after each build, as gtest_discover_tests lists tests.
set(_sulka_suite_script ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(sulka_discover_suites target)
  cmake_parse_arguments(A "" "" "ENVIRONMENT" ${ARGN})
  set(_dir ${CMAKE_CURRENT_BINARY_DIR})
  set(_suites ${_dir}/${target}_suites.cmake)
  set(_include ${_dir}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD BYPRODUCTS ${_suites}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D NAME=${target}
            -D OUTPUT=${_suites} -D WORKING_DIRECTORY=${_dir} "-D ENVIRONMENT=${A_ENVIRONMENT}"
            -P ${_sulka_suite_script}
    VERBATIM)
  file(WRITE ${_include}
    "if(EXISTS \"${_suites}\")\n"
    "  include(\"${_suites}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
