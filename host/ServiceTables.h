#pragma once
// The named service tables the plug-in calls into, laid out by position:
// each entry is a 32-bit function pointer; entries the plug-in never calls
// are placeholders.
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "protocol/HostBasicServices.h"

// Filled by the access service: the second handle wins when it is set.
struct ModuleHandlePair {
    HINSTANCE fallbackHandle;
    HINSTANCE preferredHandle;
};

struct AccessService {
    void* unused0[2];
    int32_t (*GetAccessForPlugin)(PluginToken token, uint32_t* accessToken);
    void* unused3[3];
    int32_t (*GetAccessModuleHandles)(uint32_t accessToken, ModuleHandlePair* handles);
};

struct FileListService {
    void* unused0[3];
    int32_t (*OpenWebAddress)(const char* address);
};

static_assert(offsetof(ModuleHandlePair, preferredHandle) == 4);
static_assert(offsetof(AccessService, GetAccessForPlugin) == 8);
static_assert(offsetof(AccessService, GetAccessModuleHandles) == 24);
static_assert(offsetof(FileListService, OpenWebAddress) == 12);

// Services of which only the name and version are used.
struct OpaqueService;
// Defined with the host utility library.
struct HandleService;
struct PropertyService;
