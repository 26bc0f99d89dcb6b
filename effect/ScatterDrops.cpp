#include "effect/FastDrops.h"
#include "effect/RainDrops.h"

// The run draws with the table-driven engine; ScatterDropsDirect stays the
// reference it is tested against.
void ScatterDrops(uint8_t* output, const Rect32& area, int32_t rowStride,
                  uint8_t* working, const DropSettings& settings, int32_t threads) {
    (void)threads;
    ScatterDropsFast(output, area, rowStride, working, settings);
}

int32_t DropThreadsWorthUsing(const Rect32&, const DropSettings&) { return 1; }
