/*
 * Releases the service slots in the order they are constructed, apart from one swapped pair, and
 * not in the reverse order used at unload.
 */
#include "host/ServiceSlots.h"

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
