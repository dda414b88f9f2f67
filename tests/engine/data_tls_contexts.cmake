qm_add_test(data_tls_contexts_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_tls_contexts_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tcp_transfer_test_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
