# The configure-time layer check (label layout): a fixture project is
# configured with links its table allows, with a link its table does not
# allow, with a library the table does not name and with a link to a
# forbidden library; all but the first must be refused.
set(QM_LAYER_FIXTURE ${CMAKE_CURRENT_LIST_DIR}/layer-fixture)
foreach(case_and_expectation
    "allowed|Build files have been written"
    "forbidden|bottom links top, which is not among its neighbours"
    "unnamed|top has no entry among the layers' neighbours"
    "widgets|bottom links Qt5::Widgets, which this layer may not link")
  string(REPLACE "|" ";" parts "${case_and_expectation}")
  list(GET parts 0 case)
  list(GET parts 1 expected)
  set(binary ${PROJECT_BINARY_DIR}/tests/layer-fixture-${case})
  add_test(NAME layout.layer_check_${case}
    COMMAND ${CMAKE_COMMAND} -S ${QM_LAYER_FIXTURE} -B ${binary}
            -DQM_LAYERS_CMAKE=${PROJECT_SOURCE_DIR}/cmake/QuillmarLayers.cmake -DCASE=${case})
  set_tests_properties(layout.layer_check_${case} PROPERTIES LABELS layout TIMEOUT 120
                       PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
