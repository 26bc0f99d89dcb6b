#pragma once
#include <cstddef>
#include <cstdint>

// The host's basic service table, as far as the plug-in calls it. The host
// owns it; the plug-in only reads the pointer it is handed at every call.
struct HostBasicServices {
    int32_t (*AcquireService)(const char* name, int32_t version, const void** table);
    int32_t (*ReleaseService)(const char* name, int32_t version);
    void* reserved;  // never called
    int32_t (*AllocHostBlock)(uint32_t size, void** block);
    int32_t (*FreeHostBlock)(void* block);
};
static_assert(offsetof(HostBasicServices, AcquireService) == 0);
static_assert(offsetof(HostBasicServices, ReleaseService) == 4);
static_assert(offsetof(HostBasicServices, AllocHostBlock) == 12);
static_assert(offsetof(HostBasicServices, FreeHostBlock) == 16);

// The host's opaque identification of this plug-in, handed to its services.
using PluginToken = uint32_t;

// The table the host handed at its latest call, stored by the dispatcher
// before anything else runs; null until the host's first call. Every layer
// that reaches the host (service slots, the tracked allocator) reads it here.
extern HostBasicServices* basicServices;
