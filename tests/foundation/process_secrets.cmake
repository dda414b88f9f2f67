qm_add_test(process_secrets_test LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_secrets_test.cpp
  LIBS common)
