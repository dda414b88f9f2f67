include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(queue_scale_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/queue_scale_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_threads.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support SQLite::SQLite3)
