#pragma once
#include <cstdint>

// Rectangles are top, left, bottom, right with bottom and right exclusive.
struct Rect32 {
    int32_t top, left, bottom, right;
};

struct Point32 {
    int32_t v, h;
};

static_assert(sizeof(Rect32) == 16, "Rect32 is four 32-bit values");
static_assert(sizeof(Point32) == 8, "Point32 is two 32-bit values");
