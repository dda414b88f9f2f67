qm_add_test(transfer_large_upload_breaks_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_large_upload_breaks_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
