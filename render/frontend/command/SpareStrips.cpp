/*
 * Returned blocks wait in one list under a lock; a request gets the first one large enough, or a
 * new block when none is.
 */
#include "render/frontend/command/SpareStrips.h"

#include <new>

namespace frontend {

StripBlock SpareStrips::Take(size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (StripBlock& block : spare_) {
            if (block.capacity < bytes) continue;
            StripBlock taken = std::move(block);
            // The last block fills the gap, so the list's order is not kept.
            block = std::move(spare_.back());
            spare_.pop_back();
            return taken;
        }
    }
    // Allocated after the lock is released; when that fails `bytes` is null, and Give drops such a
    // block.
    return StripBlock{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]), bytes};
}

void SpareStrips::Give(StripBlock block) {
    if (!block.bytes) return;
    std::lock_guard<std::mutex> hold(lock_);
    spare_.push_back(std::move(block));
}

}  // namespace frontend
