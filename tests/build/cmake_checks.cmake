# The build's own checks, each on a small project of its own configured in a
# temporary folder (no compiler is involved): the layer check refuses a
# forbidden library however it is linked, a library includes only its
# neighbours' headers (not through a shared folder or a macro either), every
# test fragment under tests/ is found at any depth, and a skipped test shows
# as one and fails CI.
add_test(NAME build.cmake_checks
  COMMAND ${CMAKE_COMMAND} -DQM_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DQM_WORK_DIR=${PROJECT_BINARY_DIR}/build-checks
          -P ${CMAKE_CURRENT_LIST_DIR}/cmake_checks.cmake.run)
set_tests_properties(build.cmake_checks PROPERTIES LABELS build TIMEOUT 300)
# A skipped test fails CI unless docs/testing.md names it (scripts/unexpected-skips).
add_test(NAME build.skips_check
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/skips_check.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/skips-check)
set_tests_properties(build.skips_check PROPERTIES LABELS build TIMEOUT 300)
