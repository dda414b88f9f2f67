qm_add_test(data_port_flood_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_port_flood_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/command_port_flood.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
