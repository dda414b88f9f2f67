qm_add_test(lz4_stream_test LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lz4_stream_test.cpp
  LIBS lz4-stream common qm_headers qm_test_support PkgConfig::LZ4)
