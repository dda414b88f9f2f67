qm_add_test(command_port_flood_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_port_flood_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/command_port_flood.cpp
  LIBS kavelin qm_test_support)
