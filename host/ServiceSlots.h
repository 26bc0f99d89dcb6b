#pragma once
// The sixteen host service slots, module globals constructed at load in this
// order and released at unload in the reverse one. They are defined in
// ServiceSlotDefinitions.inc: inside the module by ModuleStatics.cpp, right
// after the tracker; for in-process tests by the ombrel_inprocess_slots
// library, which comes with ombrel_core.
#include "host/HostServiceSlot.h"
#include "host/ServiceTables.h"

extern HostServiceSlot<OpaqueService> guidSlot1;
extern HostServiceSlot<OpaqueService> guidSlot2;
extern HostServiceSlot<OpaqueService> guidSlot3;
extern HostServiceSlot<OpaqueService> guidSlot4;
extern HostServiceSlot<OpaqueService> guidSlot5;
extern HostServiceSlot<OpaqueService> uiHooksSlot;
extern HostServiceSlot<HandleService> handleSlot;
extern HostServiceSlot<OpaqueService> zStringSlot;
extern HostServiceSlot<AccessService> accessSlot;
extern HostServiceSlot<FileListService> fileListSlot;
extern HostServiceSlot<OpaqueService> bufferSlot;
extern HostServiceSlot<OpaqueService> channelPortsSlot;
extern HostServiceSlot<OpaqueService> runtimeSlot;
extern HostServiceSlot<PropertyService> propertySlot;
extern HostServiceSlot<OpaqueService> aliasUtilitySlot;
extern HostServiceSlot<OpaqueService> resourceSlot;

// Releases all sixteen (the handle slot before the UI hooks slot). Unused by
// the module itself, which releases them one by one at unload.
void ReleaseAllServices();
