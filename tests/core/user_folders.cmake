# Where the user's folders are, and which folders are fit to keep the user's
# files (the data, log and settings folders all pass through it).
include(${CMAKE_CURRENT_LIST_DIR}/../support/support.cmake)
qm_add_test(user_folders_test LABEL core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_folders_test.cpp
  LIBS user-folders qm_test_support)
