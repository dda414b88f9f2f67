# The layers the build enforces: the libraries below the windows know nothing
# of widgets, and the site model and the application core nothing of pictures.
# qm_check_layer(FORBID <libraries...> DIRS <folders...> TARGETS <targets...>)
# fails the configuration when a library built in one of the folders (and
# their subfolders), or one of the named targets, links one of the forbidden
# libraries, directly or through another library, as a target or by the
# path or name of its file.

# Collects into <out> what <target> links itself, privately or through its
# interface; $<LINK_ONLY:x> and similar wrappers name a library all the same.
function(_qm_direct_links target out)
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Collects into <out> every library <target> links, transitively.
function(_qm_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      # A library named by path or by name: its name as a target would
      # spell it (/usr/lib/libQt5Widgets.so.5 and -lQt5Widgets are Qt5Widgets,
      # as is Qt5::Widgets), so that the check below sees it too.
      get_filename_component(file "${current}" NAME)
      if(file MATCHES "^(-l|lib)?([^.]+)(\\.(so|a)(\\..*)?)?$")
        list(APPEND seen "@${CMAKE_MATCH_2}")
      endif()
      continue()
    endif()
    _qm_direct_links(${current} links)
    foreach(link IN LISTS links)
      # Other generator expressions name no library.
      if(NOT link MATCHES "^\\$<")
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_qm_directory_libraries dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(result "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "_LIBRARY$")
      list(APPEND result ${target})
    endif()
  endforeach()
  foreach(subdir IN LISTS subdirs)
    _qm_directory_libraries(${subdir} more)
    list(APPEND result ${more})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qm_check_layer)
  cmake_parse_arguments(C "" "" "FORBID;DIRS;TARGETS" ${ARGN})
  if(NOT C_FORBID)
    message(FATAL_ERROR "qm_check_layer: FORBID names no library")
  endif()
  set(checked ${C_TARGETS})
  foreach(dir IN LISTS C_DIRS)
    _qm_directory_libraries(${PROJECT_SOURCE_DIR}/${dir} libraries)
    list(APPEND checked ${libraries})
  endforeach()
  if(NOT checked)
    message(FATAL_ERROR "qm_check_layer: no library found to check")
  endif()
  foreach(target IN LISTS checked)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "qm_check_layer: no target ${target}")
    endif()
    _qm_link_closure(${target} closure)
    foreach(forbidden IN LISTS C_FORBID)
      string(REPLACE "::" "" file_name "@${forbidden}")
      if(forbidden IN_LIST closure OR file_name IN_LIST closure)
        message(FATAL_ERROR "${target} links ${forbidden}, which this layer may not link")
      endif()
    endforeach()
  endforeach()
endfunction()

# Each library's neighbours: the libraries of this project it may link
# directly. qm_layer_neighbours(<library> [MAY_LINK <libraries...>]) records
# them; qm_check_neighbours() then fails the configuration when a library
# links one of this project's libraries that its entry does not name, or when
# a library of the checked folders has no entry. Outside libraries (Qt,
# OpenSSL, SQLite, ...) are the FORBID check's business, not this one's.
function(qm_layer_neighbours library)
  cmake_parse_arguments(N "" "" "MAY_LINK" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QM_LAYER_LIBRARIES ${library})
  set_property(GLOBAL PROPERTY QM_LAYER_NEIGHBOURS_${library} "${N_MAY_LINK}")
endfunction()

# qm_check_neighbours(DIRS <folders...>)
function(qm_check_neighbours)
  cmake_parse_arguments(C "" "" "DIRS" ${ARGN})
  get_property(named GLOBAL PROPERTY QM_LAYER_LIBRARIES)
  set(checked "")
  foreach(dir IN LISTS C_DIRS)
    _qm_directory_libraries(${PROJECT_SOURCE_DIR}/${dir} libraries)
    list(APPEND checked ${libraries})
  endforeach()
  list(REMOVE_DUPLICATES checked)
  foreach(target IN LISTS checked)
    if(NOT target IN_LIST named)
      message(FATAL_ERROR "${target} has no entry among the layers' neighbours")
    endif()
    get_property(allowed GLOBAL PROPERTY QM_LAYER_NEIGHBOURS_${target})
    _qm_direct_links(${target} links)
    foreach(link IN LISTS links)
      if(link IN_LIST checked AND NOT link IN_LIST allowed)
        message(FATAL_ERROR "${target} links ${link}, which is not among its neighbours")
      endif()
    endforeach()
  endforeach()
  # A library built only with the tests (the shell extension's test build)
  # may be absent; one built outside the checked folders is a slip.
  foreach(target IN LISTS named)
    if(TARGET ${target} AND NOT target IN_LIST checked)
      message(FATAL_ERROR "the layers name ${target}, which no checked folder builds")
    endif()
  endforeach()
  _qm_check_shared_headers("${checked}")
  _qm_check_includes("${checked}")
endfunction()

# A library of headers alone (the folder the libraries share) keeps only what
# no library implements: a header there that a library's source of the same
# name implements belongs in that library's include folder, where the layer
# table sees who uses it.
function(_qm_check_shared_headers libraries)
  set(implemented "")
  foreach(library IN LISTS libraries)
    get_target_property(sources ${library} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|cxx|c)$")
        get_filename_component(name "${source}" NAME_WE)
        list(APPEND implemented ${name})
        list(APPEND implemented_by_${name} ${library})
      endif()
    endforeach()
  endforeach()
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    get_target_property(sources ${library} SOURCES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" OR sources)
      continue()
    endif()
    _qm_project_dirs(${library} INTERFACE_INCLUDE_DIRECTORIES exports)
    foreach(dir IN LISTS exports)
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.hpp)
      foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME_WE)
        if(name IN_LIST implemented)
          list(JOIN implemented_by_${name} " and " owners)
          message(FATAL_ERROR "${header}, shared by ${library}, is implemented by "
                  "${owners} (${name}): file it in that library's include folder")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The same table holds for headers: a library may include its own headers and
# those of its neighbours, never another library's. Links are private unless
# a library's public headers need the other's types, so the include path
# itself mostly keeps a library to its neighbours; what it still lets through
# (a header of a neighbour's public neighbour, a relative path into another
# folder, a folder added by hand) is refused by a scan of each library's
# files that runs before the library compiles
# (cmake/QuillmarIncludeCheck.cmake): the build fails naming the file, the
# header and its library. The same scan holds each public link to a public
# header that needs it, and each such header to a public link.

# The folders under the source tree a target names in <property>, without
# generator expressions (which name no folder of ours).
function(_qm_project_dirs target property out)
  get_target_property(dirs ${target} ${property})
  if(NOT dirs)
    set(dirs "")
  endif()
  list(FILTER dirs EXCLUDE REGEX "^\\$<")
  set(result "")
  foreach(dir IN LISTS dirs)
    get_filename_component(dir "${dir}" ABSOLUTE)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/" at)
    string(FIND "${dir}/" "${PROJECT_BINARY_DIR}/" generated)
    if(at EQUAL 0 AND NOT generated EQUAL 0)
      list(APPEND result ${dir})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The project folders on <target>'s include path, in the compiler's order:
# its own, then those its links carry (a private link of a linked library,
# $<LINK_ONLY:...>, carries none).
function(_qm_include_path target out)
  _qm_project_dirs(${target} INCLUDE_DIRECTORIES path)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    _qm_project_dirs(${target} INTERFACE_INCLUDE_DIRECTORIES path)
    get_target_property(todo ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(todo ${target} LINK_LIBRARIES)
  endif()
  set(seen ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    _qm_project_dirs(${current} INTERFACE_INCLUDE_DIRECTORIES dirs)
    list(APPEND path ${dirs})
    get_target_property(more ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS more)
      if(link AND NOT link MATCHES "^\\$<")
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES path)
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# The files a scan reads: the library's sources, the headers and fragments of
# its include folders and those beside its sources.
function(_qm_library_files target exports out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  set(dirs "")
  foreach(source IN LISTS sources)
    if(NOT source OR source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${source_dir})
    # Generated files (the build folder may lie inside the tree) are not read.
    string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" at)
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" generated)
    if(at EQUAL 0 AND NOT generated EQUAL 0 AND EXISTS ${source})
      list(APPEND files ${source})
      get_filename_component(dir ${source} DIRECTORY)
      list(APPEND dirs ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  # Fragments (.inc, .ipp, ...) are read too; the scan also follows any other
  # file of the library's own that these include.
  set(patterns *.h *.hpp *.hh *.hxx *.inc *.ipp *.tcc)
  foreach(dir IN LISTS dirs)
    list(TRANSFORM patterns PREPEND ${dir}/ OUTPUT_VARIABLE globs)
    file(GLOB beside CONFIGURE_DEPENDS ${globs})
    list(APPEND files ${beside})
  endforeach()
  foreach(dir IN LISTS exports)
    list(TRANSFORM patterns PREPEND ${dir}/ OUTPUT_VARIABLE globs)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${globs})
    list(APPEND files ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Writes <file> only when its text changes, so that a new configuration
# alone does not run the scans again.
function(_qm_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

function(_qm_check_includes libraries)
  set(work ${PROJECT_BINARY_DIR}/layer-includes)
  # Who owns which folder: the include folders each library exports, and
  # each library's own folder (its private headers).
  set(owners "")
  foreach(library IN LISTS libraries)
    _qm_project_dirs(${library} INTERFACE_INCLUDE_DIRECTORIES exports)
    set(exports_${library} ${exports})
    foreach(dir IN LISTS exports)
      string(APPEND owners "list(APPEND QM_EXPORT_DIRS \"${dir}\")\nlist(APPEND \"QM_EXPORT_OWNERS_${dir}\" ${library})\n")
    endforeach()
    get_target_property(source_dir ${library} SOURCE_DIR)
    string(APPEND owners "list(APPEND QM_OWN_DIRS \"${source_dir}\")\nlist(APPEND \"QM_OWN_OWNERS_${source_dir}\" ${library})\n")
  endforeach()
  _qm_write_if_changed(${work}/owners.cmake "${owners}")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuillmarIncludeCheck.cmake)
  foreach(library IN LISTS libraries)
    _qm_library_files(${library} "${exports_${library}}" files)
    if(NOT files)
      continue()
    endif()
    _qm_include_path(${library} path)
    get_property(neighbours GLOBAL PROPERTY QM_LAYER_NEIGHBOURS_${library})
    # Its links to libraries of ours, public (their include folders go up
    # with it) and all.
    get_target_property(public ${library} INTERFACE_LINK_LIBRARIES)
    _qm_direct_links(${library} linked)
    foreach(list public linked)
      if(NOT ${list})
        set(${list} "")
      endif()
      list(FILTER ${list} EXCLUDE REGEX "^\\$<")
      set(kept "")
      foreach(link IN LISTS ${list})
        if(link IN_LIST libraries)
          list(APPEND kept ${link})
        endif()
      endforeach()
      set(${list} ${kept})
    endforeach()
    _qm_write_if_changed(${work}/${library}.cmake
      "set(QM_LIBRARY \"${library}\")\nset(QM_ALLOWED \"${library};${neighbours}\")\nset(QM_OWN_EXPORTS \"${exports_${library}}\")\nset(QM_PUBLIC_LINKS \"${public}\")\nset(QM_LINKS \"${linked}\")\nset(QM_PATH \"${path}\")\nset(QM_FILES \"${files}\")\n")
    add_custom_command(OUTPUT ${work}/${library}.checked
      COMMAND ${CMAKE_COMMAND} -DQM_DATA=${work}/${library}.cmake -DQM_OWNERS=${work}/owners.cmake
              -DQM_STAMP=${work}/${library}.checked -P ${script}
      DEPENDS ${files} ${work}/${library}.cmake ${work}/owners.cmake ${script}
      COMMENT "Checking that ${library} includes only its own and its neighbours' headers"
      VERBATIM)
    add_custom_target(${library}-includes DEPENDS ${work}/${library}.checked)
    add_dependencies(${library} ${library}-includes)
  endforeach()
endfunction()
