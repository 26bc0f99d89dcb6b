#include "render/server/RunDrops.h"

#include <vector>

#include "effect/DirectDrops.h"
#include "effect/DropRandom.h"
#include "effect/PaintingDrops.h"

namespace render {

bool ForEachCoveringDrop(uint64_t drawnBefore, int32_t width, int32_t height, int32_t amount, int32_t size,
                         const DropsTaker& take) {
    if (size <= 0) return true;  // such a run draws nothing
    // The server's own copy of the engine's sequence, on this thread: the
    // plug-in's is its own, in the plug-in's module.
    const uint32_t before = DropRandomState();
    SetDropRandomState(DropRandomStateAfter(dropRandomFirstState, 3 * drawnBefore));
    std::vector<renderprotocol::DropRecord> block;
    block.reserve(renderprotocol::dropsPerMessage);
    bool going = true;
    {
        PaintingDrops drops(width, height, size, DropCount(width, height, amount, size));
        for (Drop drop{}; going && drops.Next(drop);) {
            block.push_back({drop.cx, drop.cy, drop.radius});
            if (block.size() == renderprotocol::dropsPerMessage) {
                going = take(block.data(), block.size());
                block.clear();
            }
        }
    }
    if (going && !block.empty()) going = take(block.data(), block.size());
    SetDropRandomState(before);
    return going;
}

}  // namespace render
