qm_add_test(session_renewal_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_renewal_test.cpp
  LIBS kavelin)
