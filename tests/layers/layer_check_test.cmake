# cmake -DWORK=<scratch folder> -P layer_check_test.cmake
#
# The build's scan (cmake/CheckLayers.cmake), with the project's own graph
# (cmake/OmbrelLayers.cmake), over the fixture tree outside-graph/: it
# refuses each include outside the graph, naming the file and the reason,
# and nothing else. Then over a tree made here: a clean scan writes the
# depfile that makes the build scan again when a file changes or is added.
cmake_minimum_required(VERSION 3.24)
set(check ${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckLayers.cmake)

# file | include | why it is refused; no reason: the include is in the graph.
set(cases
  "protocol/IncludesOurs.h|host/ServiceSlots.h|protocol/ includes nothing of ours"
  "host/ReachesUp.h|plugin/ModuleState.h|host/ may include only itself and protocol/"
  "host/ReachesUp.h|protocol/ResultCodes.h|"
  "host/Peek.h|dialogs/ParametersDialog.h|host/ may include only itself and protocol/"
  "host/Peek.h|effect/RainDrops.h|host/ may include only itself and protocol/"
  "host/Peek.h|plugin/Handlers.h|host/ may include only itself and protocol/"
  "host/ModuleInstance.cpp|../plugin/Handlers.h|no relative paths out of a folder"
  "host/ModuleInstance.cpp|host/ModuleInstance.h|"
  "dialogs/InGraph.cpp|dialogs/Own.h|"
  "dialogs/InGraph.cpp|resources/ResourceIds.h|"
  "dialogs/InGraph.cpp|protocol/ResultCodes.h|"
  "plugin/InOrder.cpp|dialogs/ParametersDialog.h|"
  "plugin/InOrder.cpp|effect/RainDrops.h|"
  "plugin/InOrder.cpp|host/ModuleInstance.h|"
  "plugin/InOrder.cpp|testhost/StandInHost.h|plugin/ may include only itself and"
  "plugin/InOrder.cpp|tests/robust/FaultRun.h|tests/ is no folder of the layer graph"
  "testhost/Host.cpp|dialogs/PackedParameters.h|"
  "testhost/Host.cpp|render/server/RenderJob.h|testhost/ may include only itself and"
  "render/server/Job.cpp|render/protocol/RenderProtocol.h|"
  "render/server/Job.cpp|testhost/StandInHost.h|"
  "render/server/Job.cpp|render/frontend/command/Batch.h|render/server/ may include only itself and"
  "render/frontend/command/Main.cpp|render/protocol/RenderProtocol.h|"
  "render/frontend/command/Main.cpp|protocol/DropParameters.h|"
  "render/frontend/command/Main.cpp|render/server/RenderJob.h|render/frontend/command/ may include only itself and"
  "render/frontend/command/Main.cpp|testhost/StandInHost.h|render/frontend/command/ may include only itself and"
  "render/frontend/command/Main.cpp|render/Shared.h|render/ is no folder of the layer graph"
  "render/frontend/picture/Decode.cpp|render/frontend/report/ShownName.h|"
  "render/frontend/picture/Decode.cpp|render/protocol/RenderProtocol.h|"
  "render/frontend/picture/Decode.cpp|render/frontend/wine/Places.h|render/frontend/picture/ may include only itself and"
  "render/frontend/picture/Decode.cpp|render/frontend/command/Plan.h|render/frontend/picture/ may include only itself and"
  "render/frontend/wine/Link.cpp|render/frontend/report/Trace.h|"
  "render/frontend/wine/Link.cpp|render/frontend/picture/Picture.h|render/frontend/wine/ may include only itself and"
  "render/frontend/report/Say.cpp|render/frontend/picture/Picture.h|render/frontend/report/ includes nothing of ours")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/outside-graph -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(result EQUAL 0)
  message(FATAL_ERROR "the scan let includes outside the graph pass:\n${report}")
endif()
string(REGEX MATCHALL "\n  [^\n]* includes [^\n]*" refused "${report}")
set(failures "")
set(expected 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(LENGTH fields count)
  set(reason "")
  if(count GREATER 2)
    list(GET fields 2 reason)
  endif()
  set(line "")
  foreach(candidate ${refused})
    string(FIND "${candidate}" "\n  ${file} includes ${include}: " at)
    if(at EQUAL 0)
      set(line "${candidate}")
    endif()
  endforeach()
  if(reason)
    math(EXPR expected "${expected} + 1")
    string(FIND "${line}" ": ${reason}" at)
    if(at EQUAL -1)
      list(APPEND failures "${file} including ${include} is not refused with '${reason}'")
    endif()
  elseif(line)
    list(APPEND failures "${file} including ${include}, in the graph, is refused")
  endif()
endforeach()
list(LENGTH refused count)
if(NOT count EQUAL expected)
  list(APPEND failures "${count} refusals where the cases expect ${expected}")
endif()
if(failures)
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "  ${listed}\nin the report:\n${report}")
endif()

# The depfile of a clean scan lists each folder (a new file changes its
# folder) and each source it read; a file added against the graph fails the
# next scan and leaves the stamp alone.
if(NOT WORK)
  message(FATAL_ERROR "layer_check_test: WORK is required")
endif()
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/tree/protocol/Codes.h "#pragma once\n")
file(WRITE ${WORK}/tree/host/deep/Slots.h "#pragma once\n#include \"protocol/Codes.h\"\n")
file(WRITE ${WORK}/tree/host/Notes.txt "not a source\n")
set(stamp ${WORK}/scan.stamp)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree -DSTAMP=${stamp} -DDEPFILE=${stamp}.d -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT result EQUAL 0 OR NOT EXISTS ${stamp} OR NOT EXISTS ${stamp}.d)
  message(FATAL_ERROR "a clean scan failed or left no stamp and depfile:\n${report}")
endif()
file(READ ${stamp}.d depfile)
string(FIND "${depfile}" "${stamp}:" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the depfile does not name the stamp first:\n${depfile}")
endif()
foreach(path protocol protocol/Codes.h host host/deep host/deep/Slots.h)
  if(NOT depfile MATCHES " ${WORK}/tree/${path}( |\n)")
    message(FATAL_ERROR "the depfile does not list ${path}:\n${depfile}")
  endif()
endforeach()
if(depfile MATCHES "Notes.txt")
  message(FATAL_ERROR "the depfile lists a file that is no source:\n${depfile}")
endif()
file(WRITE ${stamp} "before\n")
file(WRITE ${WORK}/tree/host/deep/Peek.h "#include \"render/frontend/command/Plan.h\"\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree -DSTAMP=${stamp} -DDEPFILE=${stamp}.d -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
file(READ ${stamp} after)
if(result EQUAL 0 OR NOT report MATCHES "host/deep/Peek.h includes render/frontend/command/Plan.h" OR NOT after STREQUAL "before\n")
  message(FATAL_ERROR "a file added against the graph passed or touched the stamp:\n${report}")
endif()
