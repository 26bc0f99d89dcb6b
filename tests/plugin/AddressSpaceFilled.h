#pragma once
// Makes every new block of memory impossible for a while: all free address
// space of the process is reserved (never committed, so it costs nothing),
// and a heap that must map new pages for a large block fails as it would in
// a host that has used up its address space. Small blocks the heap already
// has room for may still succeed.
#include <windows.h>

#include <cstddef>

namespace runtest {

class AddressSpaceFilled {
public:
    AddressSpaceFilled() = default;
    AddressSpaceFilled(const AddressSpaceFilled&) = delete;
    AddressSpaceFilled& operator=(const AddressSpaceFilled&) = delete;
    ~AddressSpaceFilled() { Release(); }

    // Reserves ranges from 1 GB down to the allocation granularity until
    // none is left. Uses no heap itself.
    void Fill() {
        for (size_t size = size_t{1} << 30; size >= 65536 && count_ < maxRanges;) {
            void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (range) ranges_[count_++] = range;
            else size /= 2;
        }
    }
    void Release() {
        while (count_ > 0) VirtualFree(ranges_[--count_], 0, MEM_RELEASE);
    }
    size_t Ranges() const { return count_; }

private:
    static constexpr size_t maxRanges = 65536;  // 4 GB in 64 KB ranges
    void* ranges_[maxRanges];
    size_t count_ = 0;
};

}  // namespace runtest
