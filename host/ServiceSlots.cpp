#include "host/ServiceSlots.h"

// Construction follows definition order within this file, and each slot's
// release is registered as it is constructed, so unload releases them from
// the last one down to the first.
HostServiceSlot<OpaqueService> guidSlot1("3f6c2a1e-8b4d-4e7a-9c15-2d8e6b0a4f71", 2);
HostServiceSlot<OpaqueService> guidSlot2("a91d5e47-0c3b-4f28-b6e9-57d10c8a2e34", 2);
HostServiceSlot<OpaqueService> guidSlot3("6be04f83-d2a9-4c1e-8f57-e3b9a06d1c28", 2);
HostServiceSlot<OpaqueService> guidSlot4("d4a87c19-5f6e-4b03-a2d8-91c4e7f3b560", 1);
HostServiceSlot<OpaqueService> guidSlot5("0e5b93d6-7a12-4c8f-b3e4-c6f28d19a7b5", 1);
HostServiceSlot<OpaqueService> uiHooksSlot("Lumetra UIHooks Suite for Plug-ins", 1);
HostServiceSlot<HandleService> handleSlot("Lumetra Handle Suite for Plug-ins", 2);
HostServiceSlot<OpaqueService> zStringSlot("CV ZString Suite", 1);
HostServiceSlot<AccessService> accessSlot("KX Access Suite", 3);
HostServiceSlot<FileListService> fileListSlot("Lumetra GetFileList Suite for Plug-ins", 4);
HostServiceSlot<OpaqueService> bufferSlot("Lumetra Buffer Suite for Plug-ins", 1);
HostServiceSlot<OpaqueService> channelPortsSlot("Lumetra ChannelPorts Suite for Plug-ins", 3);
HostServiceSlot<OpaqueService> runtimeSlot("KX Runtime Suite", 5);
HostServiceSlot<PropertyService> propertySlot("Lumetra Property Suite for Plug-ins", 1);
HostServiceSlot<OpaqueService> aliasUtilitySlot("Lumetra Alias Utility Suite", 1);
HostServiceSlot<OpaqueService> resourceSlot("Lumetra Resource Suite for Plug-ins", 3);

void ReleaseAllServices() {
    guidSlot1.Release();
    guidSlot2.Release();
    guidSlot3.Release();
    guidSlot4.Release();
    guidSlot5.Release();
    handleSlot.Release();
    uiHooksSlot.Release();
    zStringSlot.Release();
    accessSlot.Release();
    fileListSlot.Release();
    bufferSlot.Release();
    channelPortsSlot.Release();
    runtimeSlot.Release();
    propertySlot.Release();
    aliasUtilitySlot.Release();
    resourceSlot.Release();
}
