qm_add_test(lz4_hard_block_policy_test LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lz4_hard_block_policy_test.cpp
  LIBS lz4-stream common)
