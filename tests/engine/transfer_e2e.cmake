qm_add_test(transfer_e2e_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
qm_add_test(transfer_hostile_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_hostile_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
qm_add_test(tls_sender_thread_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tls_sender_thread_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
