# The targets made from the layer graph (cmake/OmbrelLayers.cmake): each
# layer's library with its include root and links, the module's links, the
# link check of each layer, and the scan of the sources at every build.
include(${CMAKE_CURRENT_LIST_DIR}/OmbrelLayers.cmake)

# Adds each layer's folder that this tree builds, lowest first.
function(ombrel_add_layers)
  ombrel_graph_layers(layers)
  ombrel_graph_layers(native ALSO_NATIVE)
  foreach(layer ${layers})
    if(WIN32 OR layer IN_LIST native)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${layer} ${CMAKE_BINARY_DIR}/${layer})
    endif()
  endforeach()
endfunction()

# ombrel_include_root(OUT FOLDER)
# An include root that shows FOLDER and nothing else: a folder under the
# build tree holding a link to it, so that "FOLDER/Header.h" resolves through
# it and no other folder's header does.
function(ombrel_include_root out folder)
  string(REPLACE "/" "_" key ${folder})
  set(root ${CMAKE_BINARY_DIR}/roots/${key})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# ombrel_layer_library(LAYER [source...])
# The library of the layer whose folder this is: ombrel_LAYER, built from the
# sources (an interface library when there are none), showing LAYER's headers
# and linking the libraries of the layers it depends on.
function(ombrel_layer_library layer)
  ombrel_graph_layers(layers)
  if(NOT layer IN_LIST layers OR NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/${layer}")
    message(FATAL_ERROR "ombrel_layer_library(${layer}) outside the folder of a declared layer")
  endif()
  ombrel_graph_depends(depends ${layer})
  list(TRANSFORM depends PREPEND ombrel_)
  if(ARGN)
    add_library(ombrel_${layer} STATIC ${ARGN})
    ombrel_target_defaults(ombrel_${layer})
    set(scope PUBLIC)
  else()
    add_library(ombrel_${layer} INTERFACE)
    set(scope INTERFACE)
  endif()
  ombrel_include_root(root ${layer})
  target_include_directories(ombrel_${layer} ${scope} ${root})
  target_link_libraries(ombrel_${layer} ${scope} ${depends})
endfunction()

# ombrel_folder_target(OUT FOLDER): the name of FOLDER's library,
# ombrel_ and the folder with "_" for "/" (render/frontend/picture:
# ombrel_render_frontend_picture).
function(ombrel_folder_target out folder)
  string(REPLACE "/" "_" name ombrel_${folder})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# ombrel_folder_library(FOLDER [source...])
# The library of a folder of the graph that is no layer of the plug-in (the
# wings of the render command's front end), from this folder's
# CMakeLists.txt: built from the sources, showing FOLDER's headers through an
# include root of its own, linking the libraries of the folders it depends
# on, and showing the headers of those this tree builds no library for
# (header-only folders such as the protocols) through their own roots. So a
# compiler refuses an include the graph forbids, as it does for the layers.
function(ombrel_folder_library folder)
  ombrel_graph_folders(folders)
  if(NOT folder IN_LIST folders OR NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "ombrel_folder_library(${folder}) outside the folder of a declared folder")
  endif()
  ombrel_folder_target(target ${folder})
  add_library(${target} STATIC ${ARGN})
  ombrel_include_root(root ${folder})
  target_include_directories(${target} PUBLIC ${root})
  ombrel_graph_depends(depends ${folder})
  foreach(dep ${depends})
    ombrel_folder_target(dep_target ${dep})
    if(TARGET ${dep_target})
      target_link_libraries(${target} PUBLIC ${dep_target})
    else()
      ombrel_graph_reach(below ${dep})
      foreach(shown ${dep} ${below})
        ombrel_include_root(shown_root ${shown})
        target_include_directories(${target} PUBLIC ${shown_root})
      endforeach()
    endif()
  endforeach()
endfunction()

# ombrel_link_layers(TARGET [WHOLE])
# Links TARGET with every layer, through the layers on which no other
# depends. WHOLE, for the module: each layer's library is carried whole,
# also the parts that no code path of its own calls (the host utility
# library, control wrappers), except the layers declared BY_USE.
function(ombrel_link_layers target)
  ombrel_graph_top_layers(tops)
  list(TRANSFORM tops PREPEND ombrel_)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${tops})
  else()
    target_link_libraries(${target} PRIVATE ${tops})
  endif()
  if("WHOLE" IN_LIST ARGN)
    ombrel_graph_layers(layers)
    ombrel_graph_layers(by_use BY_USE)
    foreach(layer ${layers})
      get_target_property(type ombrel_${layer} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT layer IN_LIST by_use)
        set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_ombrel_${layer} WHOLE_ARCHIVE)
      endif()
    endforeach()
  endif()
endfunction()

# Each compiled layer linked on its own: a call outside the graph fails the
# build.
function(ombrel_add_layer_link_checks)
  ombrel_graph_layers(layers)
  foreach(layer ${layers})
    get_target_property(type ombrel_${layer} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      _ombrel_layer_link_check(${layer})
    endif()
  endforeach()
endfunction()

# A DLL of `layer`'s library, whole, with only the layers it links and, for
# the layers that reach the host layer, the module's own objects (tracker,
# slots, operators: ombrel_host_module). A PE link leaves no symbol
# unresolved, so a call to a layer outside the graph fails here although the
# product's link would resolve it.
function(_ombrel_layer_link_check layer)
  set(check ombrel_layer_check_${layer})
  set(empty ${CMAKE_BINARY_DIR}/layers/link-check.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Nothing of its own: the layer's library is the whole of this DLL.\n")
  endif()
  add_library(${check} SHARED ${empty})
  ombrel_target_defaults(${check})
  set_property(TARGET ${check} PROPERTY LINK_LIBRARY_OVERRIDE_ombrel_${layer} WHOLE_ARCHIVE)
  ombrel_graph_reach(reach ${layer})
  if(layer STREQUAL "host" OR "host" IN_LIST reach)
    target_link_libraries(${check} PRIVATE ombrel_host_module)
  endif()
  # ombrel_host_module brings ombrel_host with it: listed once, not twice.
  if(NOT layer STREQUAL "host")
    target_link_libraries(${check} PRIVATE ombrel_${layer})
  endif()
  target_link_options(${check} PRIVATE ${OMBREL_STATIC_RUNTIME} -Wl,--no-undefined)
  set_target_properties(${check} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers
                                             RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
endfunction()

# The scan of the real tree against the graph, a step of every build: it
# runs again whenever a scanned source or folder changed (the scan lists
# them in its depfile, folders too, so a new file counts), and costs nothing
# in a tree where nothing changed. A failed scan fails the build and runs
# again on the next one.
function(ombrel_add_layer_scan)
  set(stamp ${CMAKE_BINARY_DIR}/layers/scan.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp} -DDEPFILE=${stamp}.d
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPFILE ${stamp}.d
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake ${CMAKE_SOURCE_DIR}/cmake/OmbrelLayers.cmake
            ${CMAKE_SOURCE_DIR}/cmake/LayerGraph.cmake
    COMMENT "Scanning the includes against the layer graph"
    VERBATIM)
  add_custom_target(ombrel_layer_scan ALL DEPENDS ${stamp})
endfunction()
