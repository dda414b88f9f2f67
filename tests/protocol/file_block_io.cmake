qm_add_test(file_block_io_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_block_io_test.cpp
  LIBS protocol qm_test_support)
