# Tests of the Task Manager window (label ui): Qt Test programs on the
# offscreen platform over the process-wide task store, and an end-to-end run
# against the test file server. Screenshots go to ${CMAKE_BINARY_DIR}/test-artifacts/.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test Widgets)

add_library(transfer_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/transfer_test_support.cpp)
set_target_properties(transfer_test_support PROPERTIES AUTOMOC ON)
target_include_directories(transfer_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(transfer_test_support PUBLIC qz-transfer qz-core site-model kavelin qz-texts)

# transfer_add_test(<name> SOURCES <files...> [LIBS <libs...>])
function(transfer_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE transfer_test_support vexoqelt_test_support Qt5::Test ${T_LIBS}
    Threads::Threads)
  # The widgets' images come from the staged resources.
  target_compile_definitions(${name} PRIVATE QM_STAGE_RESOURCE_DIR="${QM_STAGE_RESOURCE_DIR}")
  add_dependencies(${name} qm-resources)
  add_test(NAME ui.${name} COMMAND ${name})
  set_tests_properties(ui.${name} PROPERTIES LABELS ui TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

transfer_add_test(transfer_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_rules_test.cpp)
transfer_add_test(transfer_views_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_views_test.cpp LIBS qm_test_support)
# The window with a paused row and a row begun again, in German at 100 % and
# 150 % and in English at 150 % (the whole program runs above in English).
foreach(run "deu;1;100" "deu;1.5;150" "enu;1.5;150")
  list(GET run 0 language)
  list(GET run 1 scale)
  list(GET run 2 percent)
  add_test(NAME ui.transfer_views_test.rows_${language}_${percent}
           COMMAND transfer_views_test pausedAndStartedAgainRowsInTheWindow)
  set_tests_properties(ui.transfer_views_test.rows_${language}_${percent} PROPERTIES LABELS ui TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QM_TEST_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
endforeach()
transfer_add_test(transfer_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_window_test.cpp)
# The footer of a window narrowed by a real 800x600 screen (X, not offscreen).
find_program(QM_XVFB_RUN xvfb-run)
if(QM_XVFB_RUN)
  # The reasons of waiting and failed rows on a 1366x768 X screen, in
  # English and German at 100 % and 150 %.
  foreach(run "enu;1;100" "enu;1.5;150" "deu;1;100" "deu;1.5;150")
    list(GET run 0 language)
    list(GET run 1 scale)
    list(GET run 2 percent)
    add_test(NAME ui.transfer_views_test.reasons_${language}_${percent}
             COMMAND ${QM_XVFB_RUN} -a -s "-screen 0 1366x768x24" $<TARGET_FILE:transfer_views_test>
                     waitingAndFailedRowsShowTheirReasonInTheWindow)
    set_tests_properties(ui.transfer_views_test.reasons_${language}_${percent} PROPERTIES LABELS ui TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;QM_TEST_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
  endforeach()
  add_test(NAME ui.transfer_window_test.narrow_footer
           COMMAND ${QM_XVFB_RUN} -a -s "-screen 0 800x600x24" $<TARGET_FILE:transfer_window_test>
                   footerNeverOverlapsOnANarrowWindow)
  set_tests_properties(ui.transfer_window_test.narrow_footer PROPERTIES LABELS ui TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endif()

# End to end through the application core, the engine and the test file
# server; the core tests' fixture library comes from their fragment.
add_executable(transfer_end_to_end_test ${CMAKE_CURRENT_LIST_DIR}/transfer_end_to_end_test.cpp)
set_target_properties(transfer_end_to_end_test PROPERTIES AUTOMOC ON
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
target_link_libraries(transfer_end_to_end_test PRIVATE transfer_test_support core_test_fixture
  vexoqelt_test_support GTest::gtest Threads::Threads)
# The Task Manager opens from the main window's own tab row.
target_link_libraries(transfer_end_to_end_test PRIVATE qz-main-window)
target_compile_definitions(transfer_end_to_end_test PRIVATE QM_STAGE_RESOURCE_DIR="${QM_STAGE_RESOURCE_DIR}")
add_dependencies(transfer_end_to_end_test qm-resources)
add_test(NAME ui.transfer_end_to_end_test COMMAND transfer_end_to_end_test)
set_tests_properties(ui.transfer_end_to_end_test PROPERTIES LABELS ui TIMEOUT 300
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
