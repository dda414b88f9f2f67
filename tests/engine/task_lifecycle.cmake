qm_add_test(task_lifecycle_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_lifecycle_test.cpp
  LIBS kavelin qm_test_support)
