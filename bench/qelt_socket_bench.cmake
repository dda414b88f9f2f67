# Buffered IO over loopback, plain and TLS (MB/s).
qm_add_bench(qelt_socket_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qelt_socket_bench.cpp
  LIBS qelt qelt_test_support)
