# Under ThreadSanitizer only: the Qt suppressions must keep reporting a race
# of ours (a whole library named there would match every stack through Qt's
# event loop and hide it) and stay quiet on Qt's queued hand-over.
if(QM_SANITIZE STREQUAL "thread")
  add_executable(tsan_qt_probe ${CMAKE_CURRENT_LIST_DIR}/tsan_qt_probe.cpp)
  set_target_properties(tsan_qt_probe PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(tsan_qt_probe PRIVATE Qt5::Core Threads::Threads)
  add_test(NAME build.tsan_reports_our_race_under_qt COMMAND tsan_qt_probe race)
  # The report must name our function (TSan's exit code for it, 66, is not checked).
  set_tests_properties(build.tsan_reports_our_race_under_qt PROPERTIES LABELS build TIMEOUT 300
    PASS_REGULAR_EXPRESSION "ThreadSanitizer: data race.*racyWrite")
  add_test(NAME build.tsan_quiet_on_a_queued_call COMMAND tsan_qt_probe queued)
  set_tests_properties(build.tsan_quiet_on_a_queued_call PROPERTIES LABELS build TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
endif()
