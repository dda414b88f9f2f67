# One data connection from connect and accept to ready, plain and TLS.
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(data_connection_setup_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_connection_setup_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/tcp_transfer_test_support.cpp
  LIBS kavelin qm_test_support GTest::gtest)
target_include_directories(data_connection_setup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
