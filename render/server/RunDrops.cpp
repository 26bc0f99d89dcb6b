#include "render/server/RunDrops.h"

#include <vector>

#include "effect/DirectDrops.h"
#include "effect/DropRandom.h"

namespace render {

bool ForEachCoveringDrop(uint64_t drawnBefore, int32_t width, int32_t height, int32_t amount, int32_t size,
                         const DropsTaker& take) {
    if (size <= 0) return true;  // such a run draws nothing
    // The server's own copy of the engine's sequence, on this thread: the
    // plug-in's is its own, in the plug-in's module.
    const uint32_t before = DropRandomState();
    SetDropRandomState(DropRandomStateAfter(dropRandomFirstState, 3 * drawnBefore));
    DropCanvas canvas{};
    canvas.width = width;
    canvas.height = height;
    std::vector<renderprotocol::DropRecord> block;
    block.reserve(renderprotocol::dropsPerMessage);
    bool going = true;
    const int64_t count = DropCount(width, height, amount, size);
    for (int64_t i = 0; i < count && going; ++i) {
        const Drop drop = DrawNextDrop(canvas, size);
        if (drop.radius <= 0) continue;
        block.push_back({drop.cx, drop.cy, drop.radius});
        if (block.size() == renderprotocol::dropsPerMessage) {
            going = take(block.data(), block.size());
            block.clear();
        }
    }
    if (going && !block.empty()) going = take(block.data(), block.size());
    SetDropRandomState(before);
    return going;
}

}  // namespace render
