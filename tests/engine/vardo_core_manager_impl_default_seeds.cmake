# The seed rounds over many drawn links are plain work, which a sanitizer
# build does about ten times slower.
math(EXPR limit "300 * ${QM_SANITIZER_SLOWDOWN}")
qm_add_test(vardo_core_manager_impl_default_seeds_test LABEL engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vardo_core_manager_impl_default_seeds_test.cpp
  LIBS kavelin TIMEOUT ${limit})
