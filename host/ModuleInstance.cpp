#include "host/ModuleInstance.h"

#include "host/ServiceSlots.h"

HINSTANCE moduleInstance = nullptr;

HINSTANCE GetModuleInstance(PluginToken token) {
    if (token == 0) return moduleInstance;
    uint32_t accessToken = 0;
    AccessService* access = accessSlot.Access();
    if (access->GetAccessForPlugin(token, &accessToken) != 0 || accessToken == 0) return moduleInstance;
    ModuleHandlePair handles{};
    if (access->GetAccessModuleHandles(accessToken, &handles) == 0)
        moduleInstance = handles.preferredHandle ? handles.preferredHandle : handles.fallbackHandle;
    else
        moduleInstance = nullptr;
    return moduleInstance;
}
