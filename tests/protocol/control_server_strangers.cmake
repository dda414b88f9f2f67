# The test file server's control port against local strangers: held and
# fresh-named connections, failed accepts, the verbose line.
qm_add_test(control_server_strangers_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_server_strangers_test.cpp
  LIBS proto_ui_test_fixture)
