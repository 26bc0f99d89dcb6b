# The graph of the code's folders, as cmake/OmbrelLayers.cmake declares it:
# what each folder may include, for the build (cmake/LayerTargets.cmake), the
# scan of the sources (cmake/CheckLayers.cmake) and the README's list
# (tests/layers/layer_list_test.cmake). It makes no targets, so that the
# scripts run with `cmake -P` read the same declarations as the build.

# ombrel_layer(NAME [DEPENDS layer...] [ALSO_NATIVE] [BY_USE])
# A layer of the plug-in: the folder NAME/ and its library ombrel_NAME, which
# may use the layers it depends on and theirs, nothing else. ALSO_NATIVE: the
# build machine's tree builds it too. BY_USE: the module takes of it only
# what its code calls, where the other layers are carried whole.
function(ombrel_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALSO_NATIVE;BY_USE" "" "DEPENDS")
  ombrel_graph_layers(layers)
  foreach(dep ${arg_DEPENDS})
    if(NOT dep IN_LIST layers)
      message(FATAL_ERROR "layer ${name} depends on ${dep}, which is not a layer declared before it")
    endif()
  endforeach()
  _ombrel_graph_add(${name} "${arg_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY OMBREL_LAYERS ${name})
  foreach(mark ALSO_NATIVE BY_USE)
    if(arg_${mark})
      set_property(GLOBAL APPEND PROPERTY OMBREL_LAYERS_${mark} ${name})
    endif()
  endforeach()
endfunction()

# ombrel_folder(PATH [DEPENDS folder...])
# A folder of code that is no layer of the plug-in (the stand-in host, the
# render command's parts): the folders it may include, the same way.
function(ombrel_folder path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  _ombrel_graph_add(${path} "${arg_DEPENDS}")
endfunction()

# ombrel_graph_layers(OUT [ALSO_NATIVE|BY_USE])
# The layers, lowest first: all of them, or those declared with the mark.
function(ombrel_graph_layers out)
  set(name OMBREL_LAYERS)
  if(ARGN)
    set(name OMBREL_LAYERS_${ARGN})
  endif()
  get_property(layers GLOBAL PROPERTY ${name})
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# Every declared folder, in the order of the declarations.
function(ombrel_graph_folders out)
  get_property(folders GLOBAL PROPERTY OMBREL_GRAPH_FOLDERS)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The folders `folder` depends on as declared.
function(ombrel_graph_depends out folder)
  get_property(depends GLOBAL PROPERTY OMBREL_DEPENDS_${folder})
  set(${out} ${depends} PARENT_SCOPE)
endfunction()

# The folders `folder` may include besides itself: those it depends on and
# all that they reach, in the order of the declarations.
function(ombrel_graph_reach out folder)
  get_property(reach GLOBAL PROPERTY OMBREL_REACH_${folder})
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# The layers on which no other layer depends, the highest first: linking
# these links them all.
function(ombrel_graph_top_layers out)
  ombrel_graph_layers(layers)
  set(tops ${layers})
  list(REVERSE tops)
  foreach(layer ${layers})
    ombrel_graph_depends(depends ${layer})
    if(depends)
      list(REMOVE_ITEM tops ${depends})
    endif()
  endforeach()
  set(${out} ${tops} PARENT_SCOPE)
endfunction()

function(_ombrel_graph_add folder depends)
  ombrel_graph_folders(known)
  if(folder IN_LIST known)
    message(FATAL_ERROR "${folder} is declared twice")
  endif()
  set(reach "")
  foreach(dep ${depends})
    if(NOT dep IN_LIST known)
      message(FATAL_ERROR "${folder} depends on ${dep}, which is not declared before it")
    endif()
    ombrel_graph_reach(below ${dep})
    list(APPEND reach ${dep} ${below})
  endforeach()
  # Declared before what depends on them, so this order has no cycle.
  set(ordered "")
  foreach(candidate ${known})
    if(candidate IN_LIST reach)
      list(APPEND ordered ${candidate})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY OMBREL_GRAPH_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY OMBREL_DEPENDS_${folder} ${depends})
  set_property(GLOBAL PROPERTY OMBREL_REACH_${folder} ${ordered})
endfunction()
