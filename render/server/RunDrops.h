#pragma once
// The drops a run of the plug-in draws, as the server works them out with
// the engine's own placement from where the run's random sequence starts:
// a fresh load's first state, advanced three draws for every drop drawn in
// the load before the run. What the plug-in draws is its own; this is how
// the host, which made every earlier run, knows it.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "render/protocol/RenderProtocol.h"

namespace render {

// Takes the next `count` drops; false to stop.
using DropsTaker = std::function<bool(const renderprotocol::DropRecord* drops, size_t count)>;

// The drops of a run on a `width` x `height` picture at `amount` and
// `size`, `drawnBefore` drops into the load, in the order drawn, handed to
// `take` at most renderprotocol::dropsPerMessage at a time: those of radius
// 1 or more (a drop of radius 0 covers no pixel). False when `take` stopped.
bool ForEachCoveringDrop(uint64_t drawnBefore, int32_t width, int32_t height, int32_t amount, int32_t size,
                         const DropsTaker& take);

}  // namespace render
