# The whole program in a user's session (label ui, on a virtual X server):
# qMain in-process against the in-process test file server, and the program
# itself as a separate process. Both are staged beside the program's
# resources, as start-up looks for them beside the running program.
include(${CMAKE_CURRENT_LIST_DIR}/../support/support.cmake)
find_package(Qt5 5.15 REQUIRED COMPONENTS Test Widgets)
find_package(SQLite3 REQUIRED)
find_program(QM_XVFB_RUN xvfb-run)

add_library(session_support STATIC ${CMAKE_CURRENT_LIST_DIR}/session_support.cpp)
target_include_directories(session_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(session_support PUBLIC qm_test_client quillmar_test_server_lib qm_test_support vexo-compat)

# session_add_test(<name> SOURCES <files...> LIBS <libs...> [ARGS <arguments...>])
function(session_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${QM_QT_SANITIZER_SUPPRESSIONS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  qm_stage_program(${name})
  target_link_libraries(${name} PRIVATE session_support ${T_LIBS} GTest::gtest Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QM_TEST_ARTIFACTS_DIR="${PROJECT_BINARY_DIR}/test-artifacts"
    QM_DOCS_DIR="${PROJECT_SOURCE_DIR}/docs"
    QM_DEMO_SHARE_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/make-demo-share"
    QM_DEMO_ACCOUNT_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/demo-account")
  if(QM_XVFB_RUN)
    add_test(NAME ui.${name} COMMAND ${QM_XVFB_RUN} -a -s "-screen 0 1400x1000x24" $<TARGET_FILE:${name}> ${T_ARGS})
    set(platform xcb)
  else()
    add_test(NAME ui.${name} COMMAND ${name} ${T_ARGS})
    set(platform offscreen)
  endif()
  math(EXPR limit "300 * ${QM_SANITIZER_SLOWDOWN}")
  set_tests_properties(ui.${name} PROPERTIES LABELS ui TIMEOUT ${limit} ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()

# The cases that run as children of others are left to their parents.
session_add_test(session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_test.cpp
  LIBS qz-startup-gui qz-main-window Qt5::Test SQLite::SQLite3
  ARGS --gtest_filter=-LostServerRun.*:DemoShareRun.*)
# The same program on the computer's own disks: My Computer, selection, copy and paste.
session_add_test(session_local_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_local_test.cpp
  LIBS qz-startup-gui qz-main-window Qt5::Test)
# Browsing by keys and pages, and the key names, in English and German at two scales.
session_add_test(session_browse_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_browse_test.cpp
  LIBS qz-startup-gui qz-main-window Qt5::Test)

# The windows in English, German, Japanese and Russian on four screens (1366x768 at
# 100 % and 125 %, 1400x900 at 150 %, 2560x1440 at 200 %): one test per
# language, each running the program on a virtual X server of each size.
add_executable(language_screens_test ${CMAKE_CURRENT_LIST_DIR}/language_screens_test.cpp
  ${QM_QT_SANITIZER_SUPPRESSIONS})
set_target_properties(language_screens_test PROPERTIES AUTOMOC ON)
qm_stage_program(language_screens_test)
target_link_libraries(language_screens_test PRIVATE session_support qz-startup-gui qz-main-window Qt5::Test GTest::gtest Threads::Threads)
target_compile_definitions(language_screens_test PRIVATE QM_TEST_ARTIFACTS_DIR="${PROJECT_BINARY_DIR}/test-artifacts")
if(QM_XVFB_RUN)
  target_compile_definitions(language_screens_test PRIVATE QM_XVFB_RUN="${QM_XVFB_RUN}")
endif()
foreach(language enu deu jpn rus)
  set(filter --gtest_filter=*/${language}_*)
  if(QM_XVFB_RUN)
    add_test(NAME ui.language_screens.${language} COMMAND $<TARGET_FILE:language_screens_test> ${filter})
    set(platform xcb)
  else()
    add_test(NAME ui.language_screens.${language} COMMAND language_screens_test ${filter})
    set(platform offscreen)
  endif()
  math(EXPR limit "300 * ${QM_SANITIZER_SLOWDOWN}")
  set_tests_properties(ui.language_screens.${language} PROPERTIES LABELS ui TIMEOUT ${limit}
    ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endforeach()

find_package(X11)
if(X11_FOUND)
  session_add_test(session_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_process_test.cpp
    LIBS Qt5::Core Qt5::Test ${X11_LIBRARIES})
  target_include_directories(session_process_test PRIVATE ${X11_INCLUDE_DIR})
  target_compile_definitions(session_process_test PRIVATE QM_PROGRAM="$<TARGET_FILE:QuillmarFileManager>")
  add_dependencies(session_process_test QuillmarFileManager)
else()
  message(STATUS "X11 development files not found: ui.session_process_test is not built")
endif()
