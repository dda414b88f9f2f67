qm_add_test(data_server_paths_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_server_paths_test.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
