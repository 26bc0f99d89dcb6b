// The module's global allocation and release operators, every form the C++
// library can reach, all drawing host blocks through the module's tracker.
// Only the DLL links this file: a program that links the plug-in's code for
// testing keeps its own operators.
//
// The throwing forms throw the tracker's 16-bit codes (errParam before the
// host's first call, errMemFull when the host refuses); they also throw
// errMemFull when the host reports success without a block, which no caller
// expects. The nothrow forms return null in every one of those cases.
//
// Plain blocks are aligned as the tracker's layout leaves them (4 bytes past
// the host's base). The aligned forms over-allocate inside one tracked block:
// the caller's pointer is the first suitably aligned address that leaves room
// below it for the address of the tracked block, which is stored there.
#include <cstddef>
#include <cstdint>
#include <new>

#include "host/ModuleStatics.h"
#include "protocol/HostBasicServices.h"
#include "protocol/ResultCodes.h"

namespace {

void* AllocateOrThrow(std::size_t n) {
    void* p = memoryWatch.Allocate(n, basicServices);
    if (!p) throw errMemFull;
    return p;
}

void* AllocateOrNull(std::size_t n) noexcept {
    try {
        return memoryWatch.Allocate(n, basicServices);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* p) noexcept { memoryWatch.Release(p, basicServices); }

// Room for the stored address and for moving up to the alignment.
std::size_t AlignedRequest(std::size_t n, std::align_val_t alignment) {
    const std::size_t extra = static_cast<std::size_t>(alignment) - 1 + sizeof(void*);
    if (n > MemoryWatch::largestRequest - extra) throw errMemFull;
    return n + extra;
}

void* AlignWithin(void* tracked, std::align_val_t alignment) {
    const auto a = static_cast<uintptr_t>(alignment);
    const uintptr_t user = (reinterpret_cast<uintptr_t>(tracked) + sizeof(void*) + a - 1) & ~(a - 1);
    reinterpret_cast<void**>(user)[-1] = tracked;
    return reinterpret_cast<void*>(user);
}

void* AllocateAlignedOrThrow(std::size_t n, std::align_val_t alignment) {
    return AlignWithin(AllocateOrThrow(AlignedRequest(n, alignment)), alignment);
}

void* AllocateAlignedOrNull(std::size_t n, std::align_val_t alignment) noexcept {
    try {
        return AllocateAlignedOrThrow(n, alignment);
    } catch (...) {
        return nullptr;
    }
}

void ReleaseAligned(void* p) noexcept { Release(p ? static_cast<void**>(p)[-1] : nullptr); }

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAlignedOrThrow(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAlignedOrThrow(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(n, a);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
