# The Task Manager's click (pause or start a task) to its repaint while local
# strangers hold the engine's command slots (offscreen).
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(task_manager_click_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_manager_click_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/command_port_flood.cpp
  LIBS qz-transfer qz-core site-model kavelin qm_test_support Qt5::Widgets)
target_include_directories(task_manager_click_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(task_manager_click_bench PRIVATE
  QM_RESOURCE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/ui-client/resource")
