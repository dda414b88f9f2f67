include(${PROJECT_SOURCE_DIR}/tests/support/support.cmake)
qm_add_bench(transfer_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_corpus.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_syscalls.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_scratch.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_threads.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_pinning.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_rounds.cpp
          ${CMAKE_CURRENT_LIST_DIR}/transfer_bench_wire.cpp
          ${PROJECT_SOURCE_DIR}/tests/engine/transfer_e2e_support.cpp
  LIBS lz4-stream quillmar_test_server_lib kavelin qm_test_support PkgConfig::LZ4 SQLite::SQLite3)
# The rsync yardstick runs bench/rsync_over_link.sh from the source tree.
target_compile_definitions(transfer_bench PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
