qm_add_test(tls_read_pass_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tls_read_pass_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/psocket_stream_harness.cpp
  LIBS lz4-stream protocol qelt qm_test_support)
qm_add_test(tls_sender_stream_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tls_sender_stream_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/psocket_stream_harness.cpp
  LIBS lz4-stream protocol qelt qm_test_support)
