qm_add_bench(file_pipe_floor_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_pipe_floor_bench.cpp
  LIBS)
