#pragma once
// The host's side of the records: byte offsets written out on their own, not
// taken from the plug-in's declarations, so a wrong offset in the plug-in
// shows up as a failing test instead of being mirrored.
#include <cstddef>

namespace testhost::layout {

// HostFilterBlock, selectors 1..5.
constexpr size_t hostFilterBlockSize = 0x200;
constexpr size_t cancelTest = 0x004;
constexpr size_t pointA = 0x010;
constexpr size_t imagePlanes = 0x014;
constexpr size_t filterRect = 0x016;
constexpr size_t prepareReplyA = 0x02C;
constexpr size_t prepareReplyB = 0x030;
constexpr size_t rectA = 0x034;
constexpr size_t outRect = 0x040;
constexpr size_t outFirstPlane = 0x048;
constexpr size_t outLastPlane = 0x04A;
constexpr size_t outPixels = 0x054;
constexpr size_t outRowStride = 0x058;
constexpr size_t rectB = 0x060;
constexpr size_t pointB = 0x08C;
constexpr size_t pointC = 0x090;
constexpr size_t dataCase = 0x0D8;
constexpr size_t requestData = 0x0E0;
constexpr size_t casePlanes = 0x10E;
constexpr size_t tileHeight = 0x154;
constexpr size_t tileWidth = 0x156;
constexpr size_t basicServices = 0x174;
constexpr size_t pluginToken = 0x178;
constexpr size_t wideCoordBlock = 0x190;

// HostAboutBlock, selector 0.
constexpr size_t hostAboutBlockSize = 0x40;
constexpr size_t aboutBasicServices = 0x04;
constexpr size_t aboutPluginToken = 0x08;

// WideCoordBlock, the 32-bit coordinates.
constexpr size_t wideCoordBlockSize = 0x80;
constexpr size_t wideUses32BitCoords = 0x00;
constexpr size_t widePointA = 0x04;
constexpr size_t wideFilterRect = 0x0C;
constexpr size_t wideRectA = 0x1C;
constexpr size_t wideOutRect = 0x2C;
constexpr size_t wideRectB = 0x3C;
constexpr size_t widePointB = 0x4C;
constexpr size_t widePointC = 0x54;

}  // namespace testhost::layout
