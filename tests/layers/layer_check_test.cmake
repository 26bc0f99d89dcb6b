# The layer check refuses each kind of include against the order in the
# fixture tree, names the offending file, and lets the lines in order pass.
set(check ${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckLayers.cmake)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/against-order
          "-DLAYERS=effect;protocol;resources;host;hostutil;dialogs;plugin" "-DBOTTOM=effect;protocol;resources"
          -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(result EQUAL 0)
  message(FATAL_ERROR "the check let an include against the order pass")
endif()
foreach(expected
    "host/ReachesUp.h includes plugin/ModuleState.h: plugin/ lies above host/"
    "protocol/IncludesOurs.h includes host/ServiceSlots.h: protocol/ is a bottom layer"
    "dialogs/Relative.cpp includes ../plugin/FilterRun.h: no relative paths"
    "plugin/InOrder.cpp includes testhost/StandInHost.h: testhost/ is not a layer")
  string(FIND "${report}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing refusal '${expected}' in:\n${report}")
  endif()
endforeach()
foreach(allowed "protocol/ResultCodes.h" "dialogs/Own.h" "dialogs/ParametersDialog.h" "host/ModuleInstance.h")
  string(FIND "${report}" "includes ${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "an include in order was refused (${allowed}):\n${report}")
  endif()
endforeach()
