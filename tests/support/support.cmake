# qm_test_support: fixtures more than one test area needs (temporary folders,
# files, loopback sockets, certificates made with the OpenSSL API, digests,
# a relay that paces, delays, resets or silences a link, the CPU time of threads,
# LZ4 frames read by the library's own decoder, a Unix user made for a test,
# a small volume a test can fill).
# Tests include them as "support/<name>.h". Test and benchmark fragments
# include this file each, hence the guard. Link names resolve
# when the build is generated, so fragments included before this one may
# link qm_test_support as well.
include_guard(GLOBAL)
add_library(qm_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/certificates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/damaged_sqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_relay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lz4_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay_sockets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_volume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_user.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait_until.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_cpu.cpp)
target_include_directories(qm_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qm_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3 PkgConfig::LZ4)
# The sanitizer's slowdown, for qm_test::scaledMs (wait_until.h).
target_compile_definitions(qm_test_support PUBLIC QM_SANITIZER_SLOWDOWN=${QM_SANITIZER_SLOWDOWN})
