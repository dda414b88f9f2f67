# The arithmetic and the table behind bench/data_path_table.sh: the rounds'
# order and spread, the copies' quarter digests, and the table's parser.
qm_add_test(bench_rounds_test LABEL bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rounds_test.cpp
          ${PROJECT_SOURCE_DIR}/bench/transfer_bench_rounds.cpp
  LIBS qm_test_support)
target_include_directories(bench_rounds_test PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_compile_definitions(bench_rounds_test PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
