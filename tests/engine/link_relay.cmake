qm_add_test(link_relay_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_relay_test.cpp
  LIBS qm_test_support)
