#pragma once
#include <cstdint>

// Rectangles are top, left, bottom, right with bottom and right exclusive.
// Rect16 is the host record's form; everything else works in Rect32.
struct Rect16 {
    int16_t top, left, bottom, right;
};

struct Rect32 {
    int32_t top, left, bottom, right;
};

struct Point32 {
    int32_t v, h;
};

static_assert(sizeof(Rect16) == 8, "Rect16 is four 16-bit values");
static_assert(sizeof(Rect32) == 16, "Rect32 is four 32-bit values");
static_assert(sizeof(Point32) == 8, "Point32 is two 32-bit values");
