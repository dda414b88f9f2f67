# Closing a site's tab over 1, 10,000 and 100,000 tasks of its peer
# (offscreen): the close button's click up to the question, beside the
# store's answer with every row of the peer.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(tab_close_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tab_close_bench.cpp
  LIBS qz-main-window qz-site-pane qz-core site-model kavelin vexoqelt-qt qm_test_support Qt5::Widgets)
target_compile_definitions(tab_close_bench PRIVATE
  QM_RESOURCE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/ui-client/resource")
