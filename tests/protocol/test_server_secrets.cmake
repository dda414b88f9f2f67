# The test file server's passwords and one-time codes come from private
# files, never from its arguments, which any local user reads; the server
# started as a program shows none in /proc/<pid>/cmdline.
qm_add_test(test_server_secrets_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_secrets_test.cpp
  LIBS quillmar_test_server_lib qm_test_support)
add_dependencies(test_server_secrets_test quillmar-test-server)
target_compile_definitions(test_server_secrets_test PRIVATE
  QM_TEST_SERVER_PROGRAM="$<TARGET_FILE:quillmar-test-server>")
