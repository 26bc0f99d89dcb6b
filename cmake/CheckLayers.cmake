# cmake -DROOT=<tree> -DLAYERS="a;b;..." -DBOTTOM="a;..." -P CheckLayers.cmake
#
# Fails, naming every offending line, when a source of a layer folder under
# ROOT includes a folder of ours that is not below it in LAYERS (a BOTTOM
# layer may include none), includes a folder that is no layer (tests, the
# stand-in host), or reaches out with a relative "../" path. Includes in
# angle brackets are the system's and are not looked at.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers: ROOT and LAYERS are required")
endif()

set(ours ${LAYERS} testhost tests bench native cmake render scripts)
set(refusals "")
set(index 0)
foreach(layer ${LAYERS})
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.inc ${ROOT}/${layer}/*.rc)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      if(target MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND refusals "${shown} includes ${target}: no relative paths out of a folder")
        continue()
      endif()
      if(NOT target MATCHES "/")
        continue()  # beside the including file
      endif()
      string(REGEX REPLACE "/.*" "" folder "${target}")
      if(folder STREQUAL layer OR NOT folder IN_LIST ours)
        continue()
      endif()
      list(FIND LAYERS ${folder} used)
      if(used EQUAL -1)
        list(APPEND refusals "${shown} includes ${target}: ${folder}/ is not a layer of the plug-in")
      elseif(layer IN_LIST BOTTOM)
        list(APPEND refusals "${shown} includes ${target}: ${layer}/ is a bottom layer and includes nothing of ours")
      elseif(NOT used LESS index)
        list(APPEND refusals "${shown} includes ${target}: ${folder}/ lies above ${layer}/ in the layer order")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(refusals)
  list(JOIN LAYERS " <- " order)
  list(JOIN refusals "\n  " listed)
  message(NOTICE "Includes against the layer order (${order}):\n  ${listed}")
  message(FATAL_ERROR "the layer order is broken")
endif()
