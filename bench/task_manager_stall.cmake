# The Task Manager's once-a-second refresh over 100,000 tasks: the longest
# the window thread is held per refresh (offscreen).
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(task_manager_stall_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_manager_stall_bench.cpp
  LIBS qz-transfer qz-core site-model kavelin qm_test_support Qt5::Widgets)
target_compile_definitions(task_manager_stall_bench PRIVATE
  QM_RESOURCE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/ui-client/resource")
