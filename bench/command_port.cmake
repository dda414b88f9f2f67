# The user's commands against strangers flooding the engine's command port.
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(command_port_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_port_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/command_port_flood.cpp
  LIBS kavelin qm_test_support)
target_include_directories(command_port_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
