qm_add_test(receipt_ledger_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_ledger_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
