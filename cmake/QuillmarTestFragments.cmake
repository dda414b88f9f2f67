# qm_include_test_fragments(<folder>)
# Includes every test fragment: each .cmake file under <folder>, at any depth
# (<area>/<module>.cmake, or deeper for an area with folders of its own), in
# the order of their paths. A fragment that other fragments include too
# guards itself with include_guard().
macro(qm_include_test_fragments _qm_folder)
  file(GLOB_RECURSE _qm_fragments CONFIGURE_DEPENDS ${_qm_folder}/*.cmake)
  list(SORT _qm_fragments)
  foreach(_qm_fragment IN LISTS _qm_fragments)
    include(${_qm_fragment})
  endforeach()
endmacro()
