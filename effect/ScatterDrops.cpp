#include "effect/RainDrops.h"

void ScatterDrops(uint8_t*, const Rect32&, int32_t, uint8_t*, const DropSettings&) {}
