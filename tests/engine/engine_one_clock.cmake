qm_add_test(engine_one_clock_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_one_clock_test.cpp
  LIBS kavelin qm_test_support)
