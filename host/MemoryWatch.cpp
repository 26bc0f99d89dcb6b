/*
 * Puts guard bytes around host blocks and keeps a table of the live ones. Allocate hands the
 * host's block to AddBlock, which fills and records it; Release has RemoveBlock check and forget
 * it, then returns the base to the host. Entries stay packed in 0 .. trackedCount - 1, which
 * FindSize relies on.
 */
#include "host/MemoryWatch.h"

#include <cstring>

#include "protocol/ResultCodes.h"

namespace {

bool GuardIntact(const uint8_t* guard) {
    for (int i = 0; i < 4; ++i)
        if (guard[i] != MemoryWatch::guardByte) return false;
    return true;
}

}  // namespace

void MemoryWatch::Report(const char* text) const {
    if (messageSink)
        messageSink(text);
    else
        OutputDebugStringA(text);
}

void MemoryWatch::Clear() {
    for (int32_t i = 0; i < capacity; ++i) {
        trackedPointers[i] = nullptr;
        trackedSizes[i] = 0;
    }
    trackedCount = 0;
}

void* MemoryWatch::AddBlock(void* base, uint32_t total) {
    if (!base) return nullptr;
    std::memset(base, guardByte, total);
    void* user = static_cast<uint8_t*>(base) + 4;
    // A full table still hands the block out, unrecorded, so its release later reports a missing
    // size.
    if (trackedCount == capacity) {
        Report("MW:MEMCHECK FULL!\n");
        return user;
    }
    for (int32_t i = 0; i < capacity; ++i) {
        if (trackedPointers[i] == user) {
            Report("MW:MEMCHECK AGAIN!\n");
            return user;
        }
    }
    trackedPointers[trackedCount] = user;
    trackedSizes[trackedCount] = total;
    ++trackedCount;
    return user;
}

// 0 stands for "not recorded"; it cannot clash with a block from Allocate, whose total is at least
// 8.
uint32_t MemoryWatch::FindSize(const void* user) const {
    for (int32_t i = 0; i < trackedCount; ++i)
        if (trackedPointers[i] == user) return trackedSizes[i];
    return 0;
}

void* MemoryWatch::RemoveBlock(void* user) {
    if (!user) return nullptr;
    // Looked up while the entry still exists, because the total locates the rear guard: 18 puts it
    // at base + 14.
    const uint32_t size = FindSize(user);
    auto* base = static_cast<uint8_t*>(user) - 4;
    if (!GuardIntact(base)) Report("MW:BAD SIGNATURE AT BEGINNING!\n");
    if (size == 0)
        Report("MW:NO SIZE!\n");
    else if (!GuardIntact(base + size - 4))
        Report("MW:BAD SIGNATURE AT END!\n");
    if (trackedCount == 0) {
        Report("MW:EMPTY!\n");
        return base;
    }
    int32_t found = 0;
    while (found < capacity && trackedPointers[found] != user) ++found;
    if (found == capacity) {
        Report("MW:NOT FOUND!\n");
        return base;
    }
    // Close the gap so that entries stay in allocation order.
    const int32_t last = trackedCount - 1;
    for (int32_t i = found; i < last; ++i) {
        trackedPointers[i] = trackedPointers[i + 1];
        trackedSizes[i] = trackedSizes[i + 1];
    }
    // CheckAtUnload scans the whole table, so a stale pointer left here would be reported as a
    // leaked block.
    trackedPointers[last] = nullptr;
    trackedSizes[last] = 0;
    --trackedCount;
    return base;
}

void MemoryWatch::CheckAtUnload() const {
    if (trackedCount != 0) Report("MW:INDEX NOT ZERO!\n");
    for (int32_t i = 0; i < capacity; ++i)
        if (trackedPointers[i]) Report("MW:MEMORY NOT ZERO!\n");
}

void* MemoryWatch::Allocate(uint32_t n, HostBasicServices* services) {
    if (!services) throw errParam;
    // n + 8 would wrap around to a tiny block that the caller then overruns.
    if (n > largestRequest) throw errMemFull;
    // A request for 10 bytes asks the host for 18, and one for 0 bytes still gets both guards.
    const uint32_t total = n + Overhead();
    void* block = nullptr;
    if (services->AllocHostBlock(total, &block) != 0) throw errMemFull;
    return AddBlock(block, total);
}

// RemoveBlock reads the guards, so it must run before the host takes the block back.
void MemoryWatch::Release(void* user, HostBasicServices* services) noexcept {
    void* base = RemoveBlock(user);
    if (services) services->FreeHostBlock(base);
}
