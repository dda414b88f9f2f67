qm_add_test(task_index_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_index_test.cpp
  LIBS kavelin)

qm_add_test(finished_task_list_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/finished_task_list_test.cpp
  LIBS kavelin)

qm_add_test(queued_task_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/queued_task_test.cpp
  LIBS kavelin)
