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
# The order is held twice. A layer's library exposes its headers only to the
# libraries that link it, so an include against the order does not compile
# (ombrel_layer_includes); and every configure scans the folders and stops on
# such an include before anything is built (cmake/CheckLayers.cmake), which
# also catches what no include path can, such as a relative "../" include.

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
