#pragma once
// The host's records as the plug-in sees them. The layout is the host's:
// only the listed fields are ours to touch, each at its fixed byte offset;
// the reserved gaps hold host fields that the plug-in never reads or writes.
#include <cstddef>
#include <cstdint>

#include "effect/Coordinates.h"
#include "protocol/HostBasicServices.h"

// The record's own 16-bit forms; all code outside the accessors
// (RectAccess.h) works in Rect32 and Point32.
struct Rect16 {
    int16_t top, left, bottom, right;
};
static_assert(sizeof(Rect16) == 8, "Rect16 is four 16-bit values");

struct Point16 {
    int16_t v, h;
};

struct WideCoordBlock {
    int32_t uses32BitCoords;
    Point32 pointA;
    Rect32 filterRect;
    Rect32 rectA;
    Rect32 outRect;
    Rect32 rectB;
    Point32 pointB;
    Point32 pointC;
};

using HostCancelTest = uint8_t (*)();
using HostRequestData = int16_t (*)();

struct HostFilterBlock {
    uint8_t reserved000[0x004];
    HostCancelTest cancelTest;           // 0x004
    uint8_t reserved008[0x008];
    Point16 pointA;                      // 0x010
    int16_t imagePlanes;                 // 0x014
    Rect16 filterRect;                   // 0x016
    uint8_t reserved01E[0x00E];
    int32_t prepareReplyA;               // 0x02C
    int32_t prepareReplyB;               // 0x030
    Rect16 rectA;                        // 0x034
    uint8_t reserved03C[0x004];
    Rect16 outRect;                      // 0x040
    int16_t outFirstPlane;               // 0x048
    int16_t outLastPlane;                // 0x04A
    uint8_t reserved04C[0x008];
    uint8_t* outPixels;                  // 0x054
    int32_t outRowStride;                // 0x058
    uint8_t reserved05C[0x004];
    Rect16 rectB;                        // 0x060
    uint8_t reserved068[0x024];
    Point16 pointB;                      // 0x08C
    Point16 pointC;                      // 0x090
    uint8_t reserved094[0x044];
    int16_t dataCase;                    // 0x0D8
    uint8_t reserved0DA[0x006];
    HostRequestData requestData;         // 0x0E0
    uint8_t reserved0E4[0x02A];
    int16_t casePlanes;                  // 0x10E
    uint8_t reserved110[0x044];
    int16_t tileHeight;                  // 0x154
    int16_t tileWidth;                   // 0x156
    uint8_t reserved158[0x01C];
    HostBasicServices* basicServices;    // 0x174
    PluginToken pluginToken;             // 0x178
    uint8_t reserved17C[0x014];
    WideCoordBlock* wideCoordBlock;      // 0x190
};

struct HostAboutBlock {
    uint8_t reserved00[0x04];
    HostBasicServices* basicServices;  // 0x04
    PluginToken pluginToken;           // 0x08
};

#define OMBREL_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " must lie at " #offset)
OMBREL_AT(WideCoordBlock, uses32BitCoords, 0x00);
OMBREL_AT(WideCoordBlock, pointA, 0x04);
OMBREL_AT(WideCoordBlock, filterRect, 0x0C);
OMBREL_AT(WideCoordBlock, rectA, 0x1C);
OMBREL_AT(WideCoordBlock, outRect, 0x2C);
OMBREL_AT(WideCoordBlock, rectB, 0x3C);
OMBREL_AT(WideCoordBlock, pointB, 0x4C);
OMBREL_AT(WideCoordBlock, pointC, 0x54);
static_assert(sizeof(WideCoordBlock) == 0x5C, "the plug-in uses the block's first 0x5C bytes");
OMBREL_AT(HostFilterBlock, cancelTest, 0x004);
OMBREL_AT(HostFilterBlock, pointA, 0x010);
OMBREL_AT(HostFilterBlock, imagePlanes, 0x014);
OMBREL_AT(HostFilterBlock, filterRect, 0x016);
OMBREL_AT(HostFilterBlock, prepareReplyA, 0x02C);
OMBREL_AT(HostFilterBlock, prepareReplyB, 0x030);
OMBREL_AT(HostFilterBlock, rectA, 0x034);
OMBREL_AT(HostFilterBlock, outRect, 0x040);
OMBREL_AT(HostFilterBlock, outFirstPlane, 0x048);
OMBREL_AT(HostFilterBlock, outLastPlane, 0x04A);
OMBREL_AT(HostFilterBlock, outPixels, 0x054);
OMBREL_AT(HostFilterBlock, outRowStride, 0x058);
OMBREL_AT(HostFilterBlock, rectB, 0x060);
OMBREL_AT(HostFilterBlock, pointB, 0x08C);
OMBREL_AT(HostFilterBlock, pointC, 0x090);
OMBREL_AT(HostFilterBlock, dataCase, 0x0D8);
OMBREL_AT(HostFilterBlock, requestData, 0x0E0);
OMBREL_AT(HostFilterBlock, casePlanes, 0x10E);
OMBREL_AT(HostFilterBlock, tileHeight, 0x154);
OMBREL_AT(HostFilterBlock, tileWidth, 0x156);
OMBREL_AT(HostFilterBlock, basicServices, 0x174);
OMBREL_AT(HostFilterBlock, pluginToken, 0x178);
OMBREL_AT(HostFilterBlock, wideCoordBlock, 0x190);
OMBREL_AT(HostAboutBlock, basicServices, 0x04);
OMBREL_AT(HostAboutBlock, pluginToken, 0x08);
#undef OMBREL_AT
