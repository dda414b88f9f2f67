qm_add_test(receive_buffer_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/receive_buffer_test.cpp
  LIBS kavelin)
