#include "render/server/PatternRuns.h"

#include <stdexcept>

#include "effect/DirectDrops.h"
#include "protocol/DropParameters.h"

namespace render {

namespace {

constexpr uint64_t sequencePeriod = uint64_t{1} << 32;  // draws, and so drops, modulo it

// An area of `drops` drops at the stand-in values: four rows (every drop of
// radius 1 or less fits in four rows and columns) of drops - 1 columns, as
// floor(columns x 4 x 25 / 100) + 1 = columns + 1; one pixel for one drop.
StandInArea AreaOf(uint64_t drops) {
    const StandInArea area = drops == 1 ? StandInArea{1, 1} : StandInArea{static_cast<int32_t>(drops - 1), 4};
    if (DropCount(area.width, area.height, standInAmount, standInSize) != static_cast<int64_t>(drops))
        throw std::logic_error("a stand-in run does not draw the drops it is meant to");
    return area;
}

}  // namespace

uint64_t DropsBeforePattern(uint32_t pattern, int32_t width, int32_t height, int32_t amount, int32_t size) {
    if (pattern <= 1 || !InRange(dropAmountParameter, amount) || !InRange(dropSizeParameter, size)) return 0;
    const uint64_t perRun = static_cast<uint64_t>(DropCount(width, height, amount, size)) % sequencePeriod;
    return perRun * (pattern - 1) % sequencePeriod;
}

uint32_t PatternsToPickFrom(int32_t width, int32_t height, int32_t amount, int32_t size) {
    if (!InRange(dropAmountParameter, amount) || !InRange(dropSizeParameter, size)) return 1;
    const uint64_t perRun = static_cast<uint64_t>(DropCount(width, height, amount, size));
    return static_cast<uint32_t>(1 + pickedDropsAtMost / perRun);
}

uint32_t PickedPattern(uint64_t pick, int32_t width, int32_t height, int32_t amount, int32_t size) {
    return static_cast<uint32_t>(1 + pick % PatternsToPickFrom(width, height, amount, size));
}

StandInArea NextStandInArea(uint64_t& remaining) {
    uint64_t drops = remaining < standInRunDrops ? remaining : standInRunDrops;
    // What is left for later runs is none, or enough for four rows.
    if (remaining - drops >= 1 && remaining - drops < 5) drops = remaining - 5;
    remaining -= drops;
    return AreaOf(drops);
}

}  // namespace render
