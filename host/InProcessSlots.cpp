// The sixteen slots for programs that link the plug-in's code without being
// the module (the in-process tests). The module defines them itself, after
// its tracker, so this library is never drawn into the DLL.
#include "host/ServiceSlots.h"

#include "host/ServiceSlotDefinitions.inc"
