qm_add_test(sync_pool_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_pool_test.cpp
  LIBS kavelin qm_test_support)
