# The plug-in's folders are layers, each one a library that may use only the
# layers below it:
#
#   effect     the engine (pure: buffers and numbers)
#   protocol   what every layer shares of the host (includes nothing of ours)
#   resources  the resource numbers
#   host       service slots, tracked allocator, module instance
#   hostutil   the host utility library
#   dialogs    modal dialog call, framework, parameters dialog
#   plugin     entry point, host records, filter run
#
# The order is held three times. A layer's library exposes its headers only
# to the libraries that link it, so an include against the order does not
# compile (ombrel_layer_includes); every configure scans the folders and
# stops on such an include before anything is built (cmake/CheckLayers.cmake),
# which also catches what no include path can, such as a relative "../"
# include; and each layer is linked on its own with only the layers below it
# (ombrel_layer_link_check), so a call against the order, even through a
# declaration written out by hand, is left unresolved and fails the build.

# The layers, lowest first. A folder may include its own headers and those of
# the folders before it; the bottom ones include nothing of ours.
set(OMBREL_LAYERS effect protocol resources host hostutil dialogs plugin)
set(OMBREL_BOTTOM_LAYERS effect protocol resources)

# Gives `target` (and whoever links it) the headers of `folder`, and nothing
# else of the tree: the folder is reached through a link of its own under the
# build tree, so "folder/Header.h" resolves and no other folder's does.
function(ombrel_layer_includes target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A DLL of `layer`'s library, whole, with only the layers it links and the
# module's own objects (tracker, slots, operators: ombrel_host_module) for the
# layers that need them. A PE link leaves no symbol unresolved, so a call to
# a layer above fails here although the product's link would resolve it.
function(ombrel_layer_link_check layer)
  set(check ombrel_layer_check_${layer})
  set(empty ${CMAKE_BINARY_DIR}/layers/link-check.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Nothing of its own: the layer's library is the whole of this DLL.\n")
  endif()
  add_library(${check} SHARED ${empty})
  ombrel_target_defaults(${check})
  set_property(TARGET ${check} PROPERTY LINK_LIBRARY_OVERRIDE_ombrel_${layer} WHOLE_ARCHIVE)
  if(layer STREQUAL "protocol")
    target_link_libraries(${check} PRIVATE ombrel_protocol)
  else()
    # ombrel_host_module brings ombrel_host with it: listed once, not twice.
    target_link_libraries(${check} PRIVATE ombrel_host_module)
    if(NOT layer STREQUAL "host")
      target_link_libraries(${check} PRIVATE ombrel_${layer})
    endif()
  endif()
  target_link_options(${check} PRIVATE ${OMBREL_STATIC_RUNTIME} -Wl,--no-undefined)
  set_target_properties(${check} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers
                                             RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
endfunction()

# The scan of the real tree, at every configure.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DLAYERS=${OMBREL_LAYERS}"
          "-DBOTTOM=${OMBREL_BOTTOM_LAYERS}" -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
  RESULT_VARIABLE layer_check
  OUTPUT_VARIABLE layer_report ERROR_VARIABLE layer_report)
if(NOT layer_check EQUAL 0)
  string(REGEX REPLACE "CMake Error.*" "" layer_report "${layer_report}")
  message(FATAL_ERROR "${layer_report}")
endif()
