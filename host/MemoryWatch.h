#pragma once
// The tracked host-memory allocator behind the module's global allocation
// operators. Every block comes from the host's AllocHostBlock and carries
// four guard bytes (0x41) on each side of the caller's memory:
//
//     base:      'AAAA'            front guard
//     base + 4:  n bytes of 'A'    the caller's memory (the user pointer)
//     base+4+n:  'AAAA'            rear guard          total t = n + 8
//
// A table of up to 500 live blocks records the user pointer and t, so that
// damaged guards, pointers it never handed out and blocks left at unload can
// be reported on the debugger output ("MW:" messages). The reports are
// diagnostics only: no check ever stops an allocation or a release.
//
// A zero-initialised MemoryWatch is an empty table reporting to the
// debugger, so the module's global one is usable before its constructor
// has run.
#include <cstdint>

#include <windows.h>

#include "protocol/HostBasicServices.h"

class MemoryWatch {
public:
    static constexpr int32_t capacity = 500;
    static constexpr uint8_t guardByte = 0x41;
    // Largest request whose total still fits the host's 32-bit byte count.
    static constexpr uint32_t largestRequest = UINT32_MAX - 8;

    using MessageSink = void(WINAPI*)(LPCSTR text);

    constexpr MemoryWatch() = default;
    // Reports to `sink` instead of the debugger output.
    constexpr explicit MemoryWatch(MessageSink sink) : messageSink(sink) {}

    void Clear();
    static constexpr uint32_t Overhead() { return 8; }
    void* AddBlock(void* base, uint32_t total);
    void* RemoveBlock(void* user);
    uint32_t FindSize(const void* user) const;
    void CheckAtUnload() const;

    // A block of n bytes from `services` (read by the caller at the moment of
    // the request). Throws int16_t errParam without services and errMemFull
    // when the host refuses or n is too large for the 32-bit total; returns
    // null when the host reports success but hands out no block.
    void* Allocate(uint32_t n, HostBasicServices* services);
    // Gives the block of `user` back to `services`; null is passed through to
    // the host. Without services only the bookkeeping is done.
    void Release(void* user, HostBasicServices* services) noexcept;

    void* trackedPointers[capacity] = {};
    uint32_t trackedSizes[capacity] = {};
    int32_t trackedCount = 0;
    MessageSink messageSink = nullptr;  // null: OutputDebugStringA

private:
    void Report(const char* text) const;
};
