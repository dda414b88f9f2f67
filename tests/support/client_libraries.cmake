# qm_test_client: the client's libraries whole, for the tests and benchmarks
# that drive it as the program does (windows, core, site model, engine and
# databases together). A library of the client links only what its layer
# allows; a test, above every layer, may reach them all.
add_library(qm_test_client INTERFACE)
target_link_libraries(qm_test_client INTERFACE
  qz-main-window qz-startup-gui qz-site-pane qz-site-pane-bars qz-site-views qz-transfer qz-log-window
  qz-settings qz-login qz-login-prompts qz-window-frame qz-certificate-viewer qz-core dnd site-model
  qz-texts vexoqelt-qt vexoqelt-gui-services vexoqelt-services kavelin protocol log-db system-db updater
  channel qelt common ustring qm_headers)
