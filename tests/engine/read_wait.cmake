qm_add_test(read_wait_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_wait_test.cpp
  LIBS kavelin)
