# The engine's own rate limit over a grid of file sizes, limits and connections.
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(rate_limit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rate_limit_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_scratch.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/transfer_e2e_support.cpp
  LIBS quillmar_test_server_lib kavelin qm_test_support)
target_include_directories(rate_limit_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
