# cmake -DQM_DATA=<library's data> -DQM_OWNERS=<owners> -DQM_STAMP=<stamp> -P QuillmarIncludeCheck.cmake
# Reads every #include of one library's files, finds the header as the
# compiler would (beside the file for quotes, then the library's include
# path) or, failing that, in any library's include folder, and fails naming
# each header that belongs to a library outside the library's neighbours, or
# that lies in another library's own folder (a header it does not export).
# Headers found nowhere in the tree (the system's, Qt's, generated ones) are
# not ours to judge; a header named through a macro is refused, since only the
# preprocessor knows which it is. A library's public headers (those of its
# include folder) also decide how it links: publicly exactly the libraries
# whose headers they include, so that the include folders a library carries
# up are the ones its users need. Written by qm_check_neighbours (QuillmarLayers.cmake).
cmake_minimum_required(VERSION 3.25)
include(${QM_DATA})
include(${QM_OWNERS})

# The libraries that own <file>: those exporting the deepest include folder
# holding it, else those whose own folder is the deepest holding it.
# <private> says which of the two.
function(_owner file out private)
  foreach(kind EXPORT OWN)
    set(best "")
    foreach(dir IN LISTS QM_${kind}_DIRS)
      string(FIND "${file}" "${dir}/" at)
      string(LENGTH "${dir}" length)
      string(LENGTH "${best}" best_length)
      if(at EQUAL 0 AND length GREATER best_length)
        set(best ${dir})
      endif()
    endforeach()
    if(best)
      set(${out} ${QM_${kind}_OWNERS_${best}} PARENT_SCOPE)
      if(kind STREQUAL "OWN")
        set(${private} TRUE PARENT_SCOPE)
      else()
        set(${private} FALSE PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# True when <file> lies in one of the library's own include folders.
function(_public file out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(dir IN LISTS QM_OWN_EXPORTS)
    string(FIND "${file}" "${dir}/" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Libraries whose include folder this one shares (the widget library's three
# parts): their links cannot be told apart by header.
set(sharing "")
foreach(dir IN LISTS QM_OWN_EXPORTS)
  list(APPEND sharing ${QM_EXPORT_OWNERS_${dir}})
endforeach()

set(faults "")
set(public_needs "")
foreach(file IN LISTS QM_FILES)
  # Every include directive, however spelled (the digraph %: is a #, and
  # include_next and import include too).
  file(STRINGS ${file} lines REGEX "^[ \t]*(#|%:)[ \t]*(include|include_next|import)([^a-zA-Z0-9_]|$)")
  get_filename_component(file_dir ${file} DIRECTORY)
  _public(${file} public)
  foreach(line IN LISTS lines)
    # A header named through a macro (or over a line's end) is found only by
    # the preprocessor: this scan would not see which library it belongs to.
    if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*(include|include_next|import)[ \t]*[<\"][^>\"]+[>\"]")
      string(STRIP "${line}" directive)
      list(APPEND faults "${file} includes a header named through a macro (${directive}): name the header itself")
      continue()
    endif()
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" quoted "${line}")
    set(name ${CMAKE_MATCH_1})
    set(search ${QM_OWN_EXPORTS} ${QM_PATH} ${QM_EXPORT_DIRS})
    if(quoted MATCHES "^\"")
      list(PREPEND search ${file_dir})
    endif()
    set(header "")
    foreach(dir IN LISTS search)
      if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
        get_filename_component(header "${dir}/${name}" ABSOLUTE)
        break()
      endif()
    endforeach()
    if(NOT header)
      continue()
    endif()
    _owner(${header} owners private)
    if(NOT owners OR QM_LIBRARY IN_LIST owners)
      continue()
    endif()
    string(REPLACE ";" " or " owner_names "${owners}")
    if(private)
      list(APPEND faults "${file} includes ${name}, a header of ${owner_names}'s own that its include folder does not export")
      continue()
    endif()
    set(allowed FALSE)
    foreach(owner IN LISTS owners)
      if(owner IN_LIST QM_ALLOWED)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      list(APPEND faults "${file} includes ${name} of ${owner_names}, which is not among ${QM_LIBRARY}'s neighbours")
      continue()
    endif()
    if(public)
      list(APPEND public_needs ${owners})
      set(linked_publicly FALSE)
      foreach(owner IN LISTS owners)
        if(owner IN_LIST QM_PUBLIC_LINKS OR owner IN_LIST sharing)
          set(linked_publicly TRUE)
        endif()
      endforeach()
      if(NOT linked_publicly)
        list(APPEND faults "${file} includes ${name} of ${owner_names}, which ${QM_LIBRARY} does not link publicly: its users would not find it")
      endif()
    endif()
  endforeach()
endforeach()
foreach(link IN LISTS QM_PUBLIC_LINKS)
  if(QM_OWN_EXPORTS AND NOT link IN_LIST public_needs AND NOT link IN_LIST sharing)
    list(APPEND faults "${QM_LIBRARY} links ${link} publicly, but none of its public headers includes one of ${link}'s: link it privately")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${QM_LIBRARY} reaches past its layer:\n  ${text}")
endif()
file(TOUCH ${QM_STAMP})
