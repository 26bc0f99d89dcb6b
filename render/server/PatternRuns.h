#pragma once
// How the server gives a picture the drops of the filter's K-th application
// in one load of the plug-in, without rendering K - 1 pictures first.
//
// The plug-in's random sequence is its own: the host cannot set it, only
// its runs advance it, and a run draws three numbers for each of its drops,
// whatever the drop's radius. The sequence is a linear congruential one
// modulo 2^32 with an odd increment and a multiplier one above a multiple
// of four, so it repeats after exactly 2^32 draws. The K-th run therefore
// places its drops as it would after K - 1 runs on the picture whenever the
// runs before it drew, together, (K - 1) x the picture's drop count
// modulo 2^32 drops (three is invertible modulo 2^32). Stand-in runs at
// amount 25 and size 1 draw them cheaply: their radii are 0 (1 only for a
// draw of 32767), so they paint next to nothing into a scratch area of four
// bytes a drop.
#include <cstdint>

namespace render {

// Typed into the stand-in runs' dialog.
constexpr int32_t standInAmount = 25, standInSize = 1;

// The drops the runs before the `pattern`-th draw (0 for patterns 0 and 1).
// `amount` and `size` are those of every run; a pair no run renders with
// gives 0.
uint64_t DropsBeforePattern(uint32_t pattern, int32_t width, int32_t height, int32_t amount, int32_t size);

// A picture whose pattern is picked from its pixels (--seed) gets one of
// the first few patterns: as many as the runs before them draw at most
// pickedDropsAtMost drops for, so that reaching any costs a bounded time
// whatever the picture and the pick. A picture of more drops a run than
// that has the first pattern alone.
constexpr uint64_t pickedDropsAtMost = uint64_t{1} << 20;
// How many patterns a pick chooses among: 1 + pickedDropsAtMost / (drops a
// run), at least 1.
uint32_t PatternsToPickFrom(int32_t width, int32_t height, int32_t amount, int32_t size);
// The pattern `pick` (a hash of the picture's pixels and the seed) selects
// among them, from 1.
uint32_t PickedPattern(uint64_t pick, int32_t width, int32_t height, int32_t amount, int32_t size);

struct StandInArea {
    int32_t width = 0, height = 0;
};

// The area of the next stand-in run, whose drops are taken off `remaining`
// (at least 1). Each holds at most standInRunDrops drops. A stand-in Start
// costs the host and the plug-in little besides its drops, but its area is
// made, copied and freed each time: areas that stay in the cache and in
// the heap's reused blocks draw the same drops sooner than fewer, larger
// ones (docs/performance.md).
StandInArea NextStandInArea(uint64_t& remaining);
constexpr uint64_t standInRunDrops = uint64_t{1} << 14;

}  // namespace render
