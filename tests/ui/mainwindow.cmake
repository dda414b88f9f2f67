# The main window (label ui): its parts without a server, and whole sessions
# against the test file server through the real login window.

login_settings_add_test(mainwindow_widgets_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_widgets_test.cpp
  LIBS qz-main-window kavelin)

# Whole sessions against the test file server.
login_settings_add_test(mainwindow_session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_session_test.cpp
  LIBS qz-main-window login_settings_server shellext_harness)
math(EXPR QM_SESSION_RUN_LIMIT "300 * ${QM_SANITIZER_SLOWDOWN}")
# A drag out ends in the bridge's harness, which loads the staged copy hook.
qm_shellext_paths(mainwindow_session_test)
# The drop of 2,000 files again in German at 100 % and 150 % and in English at
# 150 % (the whole program runs above in English at 100 %).
foreach(run "deu;1;100" "deu;1.5;150" "enu;1.5;150")
  list(GET run 0 language)
  list(GET run 1 scale)
  list(GET run 2 percent)
  set(name ui.mainwindow_session_test.drop_${language}_${percent})
  add_test(NAME ${name} COMMAND mainwindow_session_test
           --gtest_filter=MainWindowSession.DropOfThousandsOfFilesIsQueuedAtOnceAndArrivesWhole)
  get_test_property(ui.mainwindow_session_test ENVIRONMENT base_environment)
  set_tests_properties(${name} PROPERTIES LABELS ui TIMEOUT ${QM_SESSION_RUN_LIMIT}
                       ENVIRONMENT "${base_environment};QM_SESSION_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
endforeach()
# The certificate mark's tip and viewer, the trust question, a folder
# listed during an upload and a dropped folder shown before its files, in
# German at 100 % and 150 % and in English at 150 %.
foreach(run "deu;1;100" "deu;1.5;150" "enu;1.5;150")
  list(GET run 0 language)
  list(GET run 1 scale)
  list(GET run 2 percent)
  set(name ui.mainwindow_session_test.trust_and_listing_${language}_${percent})
  add_test(NAME ${name} COMMAND mainwindow_session_test
           --gtest_filter=MainWindowSession.CertificateMark*:MainWindowSession.TrustQuestion*:MainWindowSession.PartialFiles*:MainWindowSession.DroppedFolder*)
  get_test_property(ui.mainwindow_session_test ENVIRONMENT base_environment)
  set_tests_properties(${name} PROPERTIES LABELS ui TIMEOUT ${QM_SESSION_RUN_LIMIT}
                       ENVIRONMENT "${base_environment};QM_SESSION_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
endforeach()
# A changed password, the Log window's connection rows and logins where
# nothing or something else answers; then in English and German at 100 %
# and 150 % on a 1366x768 X screen.
login_settings_add_test(mainwindow_login_trouble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_login_trouble_test.cpp
  LIBS qz-main-window qz-log-window login_settings_server)
if(QM_XVFB_RUN)
  foreach(run "enu;1;100" "deu;1;100" "deu;1.5;150" "enu;1.5;150")
    list(GET run 0 language)
    list(GET run 1 scale)
    list(GET run 2 percent)
    set(name ui.mainwindow_login_trouble_test.${language}_${percent})
    add_test(NAME ${name} COMMAND ${QM_XVFB_RUN} -a -s "-screen 0 1366x768x24"
             $<TARGET_FILE:mainwindow_login_trouble_test>)
    math(EXPR limit "300 * ${QM_SANITIZER_SLOWDOWN}")
    set_tests_properties(${name} PROPERTIES LABELS ui TIMEOUT ${limit}
                         ENVIRONMENT "QT_QPA_PLATFORM=xcb;QM_SESSION_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
  endforeach()
endif()
# Closing ends the event loop for good: a program of its own.
login_settings_add_test(mainwindow_close_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_close_test.cpp
  LIBS qz-main-window login_settings_server)
# A paused upload whose server restarted and downloads whose partial files
# were deleted, in the Task Manager; in English and German at 100 % and
# 150 % on a 1366x768 X screen.
login_settings_add_test(mainwindow_transfer_trouble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_transfer_trouble_test.cpp
  LIBS qz-main-window qz-transfer login_settings_server)
if(QM_XVFB_RUN)
  foreach(run "enu;1;100" "deu;1;100" "deu;1.5;150" "enu;1.5;150")
    list(GET run 0 language)
    list(GET run 1 scale)
    list(GET run 2 percent)
    set(name ui.mainwindow_transfer_trouble_test.${language}_${percent})
    add_test(NAME ${name} COMMAND ${QM_XVFB_RUN} -a -s "-screen 0 1366x768x24"
             $<TARGET_FILE:mainwindow_transfer_trouble_test>)
    math(EXPR limit "300 * ${QM_SANITIZER_SLOWDOWN}")
    set_tests_properties(${name} PROPERTIES LABELS ui TIMEOUT ${limit}
                         ENVIRONMENT "QT_QPA_PLATFORM=xcb;QM_SESSION_LANGUAGE=${language};QT_SCALE_FACTOR=${scale}")
  endforeach()
endif()
