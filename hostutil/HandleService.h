#pragma once
// The host's handle service ("Lumetra Handle Suite for Plug-ins", version 2),
// as far as this module calls it. A handle refers to a movable block the host
// owns; its bytes are reachable only between a lock and the matching unlock.
#include <cstddef>
#include <cstdint>

// Opaque: the host's, never dereferenced here.
struct HostHandleBlock;
using HostHandle = HostHandleBlock*;

struct HandleService {
    HostHandle (*CreateHandle)(int32_t size);  // null when refused
    int32_t (*DestroyHandle)(HostHandle handle);  // result ignored
    void* unused2;
    // lock: 1 to lock, 0 to unlock. A refused lock leaves *address as it was;
    // `second` is always null.
    int32_t (*LockHandle)(HostHandle handle, int32_t lock, void** address, void** second);  // result ignored
    int32_t (*HandleSize)(HostHandle handle);  // bytes; 0 or less for no usable block
};

static_assert(offsetof(HandleService, CreateHandle) == 0);
static_assert(offsetof(HandleService, DestroyHandle) == 4);
static_assert(offsetof(HandleService, LockHandle) == 12);
static_assert(offsetof(HandleService, HandleSize) == 16);
