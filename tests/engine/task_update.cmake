qm_add_test(task_update_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_update_test.cpp
  LIBS kavelin qm_test_support)
