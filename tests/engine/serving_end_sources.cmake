qm_add_test(serving_end_sources_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serving_end_sources_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tcp_transfer_test_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
