qm_add_test(engine_one_clock_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_one_clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tcp_transfer_test_support.cpp
  LIBS kavelin qm_test_support)
