#include "host/ModuleInstance.h"

#include "host/ServiceSlots.h"

HINSTANCE moduleInstance = nullptr;

HINSTANCE GetModuleInstance(PluginToken token) {
    if (!token) return moduleInstance;

    uint32_t accessToken = 0;
    if (accessSlot.Access()->GetAccessForPlugin(token, &accessToken) != 0 || !accessToken) return moduleInstance;

    // Zeroed so that a host reporting success without filling it names no module.
    ModuleHandlePair handles{};
    if (accessSlot.Access()->GetAccessModuleHandles(accessToken, &handles) == 0)
        moduleInstance = handles.preferredHandle ? handles.preferredHandle : handles.fallbackHandle;
    else
        moduleInstance = nullptr;
    return moduleInstance;
}
