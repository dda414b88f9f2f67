qm_add_test(log_throttle_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_throttle_test.cpp
  LIBS kavelin qm_test_support)
