#include "effect/DropKernels.h"
#include "effect/RainDrops.h"

void ScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                  uint8_t* working, const DropSettings& settings) {
    ScatterDropsDirect(output, area, rowStride, working, settings);
}
