# qm_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program and registers its cases with CTest under the
# given subsystem label. Cases are discovered at test time so they run in parallel.
function(qm_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "qm_add_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Listing the cases runs the program: on a loaded machine its start alone
  # may take longer than GoogleTest's 5 s, and CTest would then run none.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    TEST_PREFIX "${T_LABEL}.")
endfunction()

# What a skipped case prints, GoogleTest's mark ("[  SKIPPED ]", matched
# without its brackets, which CMake lists would take as nesting) or Qt
# Test's: CTest then reports the test as skipped rather than passed. (Cases
# gtest_discover_tests registers one by one carry GoogleTest's already.)
set(QM_SKIP_OUTPUT "  SKIPPED |SKIP   : ")

# qm_report_skips(): gives every test added so far in this folder, that does
# not say otherwise, the skip marks above. Called once the folder's own
# deferred calls, which may add tests, have run.
function(qm_report_skips)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} SKIP_REGULAR_EXPRESSION marks)
    if(NOT marks)
      set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "${QM_SKIP_OUTPUT}")
    endif()
  endforeach()
endfunction()

# qm_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program: built with everything else, never run by the tests.
function(qm_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# qm_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>) — only with QM_FUZZ=ON.
function(qm_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()

include(GoogleTest)

# qm_library_include(<library>)
# A library shows others only its folder's include/: that folder is its one
# exported include path, and its headers join its sources so that AUTOMOC
# sees them. The library's own folder, with its private headers, is on its
# sources' include path alone.
function(qm_library_include library)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
  target_sources(${library} PRIVATE ${headers})
  target_include_directories(${library}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
