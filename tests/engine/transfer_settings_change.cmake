qm_add_test(transfer_settings_change_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_settings_change_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
