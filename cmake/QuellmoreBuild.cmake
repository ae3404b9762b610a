# The build's own rules, used by every CMakeLists.txt of the tree (see ARCHITECTURE.md).

# Adds the listed sub-folders of the current folder in the order given (a folder comes after the
# folders whose libraries it links). Every listed folder must exist, except those after TO_COME
# (program folders not written yet). A sub-folder that has a CMakeLists.txt but is missing from the
# list stops the configure step, so no folder is left out by accident.
function(qm_add_folders)
  cmake_parse_arguments(F "" "" "TO_COME" ${ARGN})
  set(_listed ${F_UNPARSED_ARGUMENTS})
  foreach(_dir ${_listed})
    if(_dir IN_LIST F_TO_COME AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir})
      continue()
    endif()
    add_subdirectory(${_dir})
  endforeach()
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_file ${_children})
    get_filename_component(_child ${_file} DIRECTORY)
    get_filename_component(_child ${_child} NAME)
    if(NOT _child IN_LIST _listed)
      file(RELATIVE_PATH _here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${_child}/ has a CMakeLists.txt but is not in the folder list of ${_here}; "
                          "add it there after the folders whose libraries it links.")
    endif()
  endforeach()
endfunction()

# Publishes the headers of a library (the .h and .inl files among its sources) under the path they
# are included by, "folder/sub/Name.h" from the source root, in a header root of its own:
#   <build>/headers/<target>/<folder>/<Name>.h  ->  <source>/<folder>/<Name>.h
# The header root is a PUBLIC include folder of the target (INTERFACE for header-only libraries,
# PRIVATE for the engine library and programs), so a target sees exactly the headers of itself and
# of the libraries it links, directly or through them. A header that is not among a library's
# sources cannot be included from outside its folder.
function(qm_publish_headers target)
  get_target_property(_type ${target} TYPE)
  get_target_property(_sources ${target} SOURCES)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    set(_scope INTERFACE)
  elseif(_type STREQUAL "STATIC_LIBRARY" OR _type STREQUAL "OBJECT_LIBRARY")
    set(_scope PUBLIC)
  else()
    set(_scope PRIVATE)
  endif()
  set(_root ${CMAKE_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${_root})
  foreach(_source ${_sources})
    if(NOT _source MATCHES "\\.(h|hpp|inl)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_source})
      set(_source ${CMAKE_CURRENT_SOURCE_DIR}/${_source})
    endif()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_source})
    get_filename_component(_folder ${_root}/${_rel} DIRECTORY)
    file(MAKE_DIRECTORY ${_folder})
    file(CREATE_LINK ${_source} ${_root}/${_rel} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${_root})
  target_include_directories(${target} ${_scope} $<BUILD_INTERFACE:${_root}>)
endfunction()

# The former way of adding every sub-folder in name order; name order is not dependency order.
function(qm_add_subfolders)
  file(RELATIVE_PATH _here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  message(FATAL_ERROR "${_here}: qm_add_subfolders() is gone; list the sub-folders in dependency order with "
                      "qm_add_folders(<folder> ...) and publish each library's headers with qm_publish_headers(<target>) "
                      "(ARCHITECTURE.md, \"The build\").")
endfunction()

# The targets a link item of `target` names (its public and private links), with aliases resolved.
# Generator expressions count as linked whatever their condition: a static library's private link
# ($<LINK_ONLY:x>), $<BUILD_INTERFACE:x>, $<$<CONFIG:Debug>:x> all name x.
function(_qm_linked_targets target out)
  get_target_property(_type ${target} TYPE)
  set(_items)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_links ${target} LINK_LIBRARIES)
    if(_links)
      list(APPEND _items ${_links})
    endif()
  endif()
  get_target_property(_interface ${target} INTERFACE_LINK_LIBRARIES)
  if(_interface)
    list(APPEND _items ${_interface})
  endif()
  set(_found)
  foreach(_item ${_items})
    if(_item MATCHES "^::@")
      continue()   # the marker of a link added from another folder
    endif()
    if(_item MATCHES "\\$<")
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" _names "${_item}")
    else()
      set(_names ${_item})
    endif()
    foreach(_name ${_names})
      if(NOT TARGET ${_name})
        continue()
      endif()
      get_target_property(_aliased ${_name} ALIASED_TARGET)
      if(_aliased)
        set(_name ${_aliased})
      endif()
      list(APPEND _found ${_name})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _found)
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Stops the configure step when one of the listed targets links Qt Widgets however indirectly:
# directly, through any chain of target links (public or private), also through a static library's
# private link. The message names the shortest chain. Called once every folder is added (the root
# CMakeLists.txt), so that it sees every link.
function(qm_forbid_widgets)
  set(_widgets Qt6::Widgets Qt::Widgets)
  foreach(_start ${ARGN})
    if(NOT TARGET ${_start})
      message(FATAL_ERROR "qm_forbid_widgets: ${_start} is not a target.")
    endif()
    set(_queue ${_start})
    set(_seen ${_start})
    set(_chain_${_start} ${_start})
    while(_queue)
      list(POP_FRONT _queue _target)
      _qm_linked_targets(${_target} _linked)
      foreach(_next ${_linked})
        if(_next IN_LIST _seen)
          continue()
        endif()
        list(APPEND _seen ${_next})
        set(_chain_${_next} "${_chain_${_target}} -> ${_next}")
        if(_next IN_LIST _widgets)
          message(FATAL_ERROR "${_start} must not use widgets, but links Qt Widgets:\n  ${_chain_${_next}}\n"
                              "Link qm_platform_core instead of qm_platform_widgets, or move what needs a window "
                              "into a library of its own (ARCHITECTURE.md, \"Targets and layers\").")
        endif()
        list(APPEND _queue ${_next})
      endforeach()
    endwhile()
  endforeach()
endfunction()
