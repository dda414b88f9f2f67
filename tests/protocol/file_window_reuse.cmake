qm_add_test(file_window_reuse_test LABEL protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_window_reuse_test.cpp
  LIBS protocol qm_test_support)
