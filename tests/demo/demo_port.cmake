# The demo keeps the port pair it used last while it is free; when it must
# move, it says so first and moves the client's saved connection with it
# (scripts/lib/demo-server.sh and scripts/lib/demo-connection.sh, as
# scripts/run uses them).
find_program(QM_SQLITE3 sqlite3)
if(QM_SQLITE3)
  add_test(NAME demo.port_kept
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_port_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:quillmar-test-server>)
  # The demo servers of these tests all try port 3362 first: one at a time, so
  # that the port this one moves to stays free until it comes back.
  set_tests_properties(demo.port_kept PROPERTIES LABELS demo TIMEOUT 120 RESOURCE_LOCK demo-server-port)
else()
  message(STATUS "sqlite3 not found: demo.port_kept is not run")
endif()
