include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(connections_at_work_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connections_at_work_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
