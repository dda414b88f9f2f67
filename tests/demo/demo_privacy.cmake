# The demo's server start (scripts/lib/demo-server.sh, as scripts/run uses it)
# seen by another local user: no password in the process list, no port
# reachable from another address, nothing in the demo folder readable. Needs
# root to make that user; elsewhere it skips.
add_test(NAME demo.privacy
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_privacy_test.sh ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:quillmar-test-server>)
set_tests_properties(demo.privacy PROPERTIES LABELS demo TIMEOUT 120 RESOURCE_LOCK demo-server-port)

# Which folders the demo takes for its key and password, and that it writes
# its files through no planted link. Needs no second user.
add_test(NAME demo.folder
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_folder_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(demo.folder PROPERTIES LABELS demo TIMEOUT 120)

# scripts/run under umask 000 makes its build folder its user's alone, so
# that the demo takes its folder below it on a fresh clone.
add_test(NAME demo.run_umask
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_umask_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(demo.run_umask PROPERTIES LABELS demo TIMEOUT 120 RESOURCE_LOCK demo-server-port)

# A demo folder another user could write before its owner closed it: what
# they left is neither written through nor kept. Needs root for that user;
# the case of a failure that names its cause runs everywhere.
add_test(NAME demo.takeover
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_takeover_test.sh ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:quillmar-test-server>)
set_tests_properties(demo.takeover PROPERTIES LABELS demo TIMEOUT 120 RESOURCE_LOCK demo-server-port)
