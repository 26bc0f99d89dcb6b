// The reference evaluation of the rain-drop engine: each formula as it
// stands, in double precision, in the stated order of operations. Faster
// engines are checked against this file, so clarity wins over speed here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "effect/DirectDrops.h"

namespace {

// ---- zone table: bands tried from the outside in, the first band whose
// ratio * radius <= dist is the pixel's band; within it the first interval
// low < angle <= high gives the offset.
struct DropZone {
    double low, high;
    int32_t offset;
};

struct DropBand {
    double ratio;
    int zoneCount;
    DropZone zones[3];
};

constexpr DropBand dropBands[] = {
    {0.9, 3, {{-2.25, 0.0, -80}, {-2.5, -2.25, -40}, {0.0, 0.25, -40}}},
    {0.8, 3, {{-1.5, -0.75, -40}, {-0.75, 0.1, -30}, {-2.35, -1.5, -30}}},
    {0.7, 2, {{-2.0, -0.1, -20}, {1.9, 2.5, +70}}},
    {0.6, 3, {{-1.75, -0.5, -20}, {-0.25, 0.0, +20}, {-2.25, -2.0, +20}}},
    {0.5, 2, {{-0.5, -0.25, +30}, {-2.0, -1.75, +30}}},
    {0.4, 1, {{-1.75, -0.5, +40}}},
    {0.3, 1, {{-2.25, 0.0, +30}}},
    {0.2, 1, {{-1.75, -0.5, +20}}},
};

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// Where the addressable pixels of a drop's square lie in one row: columns
// [begin, end), empty when begin >= end.
struct RowSpan {
    int64_t begin, end;
};

RowSpan AddressableSpan(const DropCanvas& canvas, int64_t y, int64_t xBegin, int64_t xEnd) {
    if (y < 0 || y >= canvas.height) return {0, 0};
    const int64_t bytesFromRow = int64_t{canvas.lastSampleIndex} + 1 - y * canvas.rowStride;
    const int64_t columnsInBuffer = bytesFromRow > 0 ? bytesFromRow / canvas.planeCount : 0;
    return {std::max<int64_t>(xBegin, 0), std::min<int64_t>({xEnd, canvas.width, columnsInBuffer})};
}

// Rows of a drop's square that lie in the area: [begin, end).
RowSpan RowsInArea(const DropCanvas& canvas, int64_t yBegin, int64_t yEnd) {
    return {std::max<int64_t>(yBegin, 0), std::min<int64_t>(yEnd, canvas.height)};
}

int64_t PixelIndex(const DropCanvas& canvas, int64_t x, int64_t y) {
    return y * canvas.rowStride + x * canvas.planeCount;
}

}  // namespace

int64_t DropCount(int32_t width, int32_t height, int32_t dropAmount, int32_t dropSize) {
    int64_t dividend = 0;
    if (__builtin_mul_overflow(int64_t{width} * height, int64_t{dropAmount}, &dividend))
        dividend = std::numeric_limits<int64_t>::max();
    // A divisor past the 64-bit range exceeds every dividend: quotient 0.
    int64_t divisor = 0;
    if (__builtin_mul_overflow(int64_t{dropSize} * dropSize, int64_t{100}, &divisor)) return 1;
    return dividend / divisor + 1;
}

Drop PlaceDrop(int32_t a, int32_t b, int32_t c, int32_t width, int32_t height, int32_t dropSize) {
    int64_t cx = static_cast<int64_t>(static_cast<double>(int64_t{a} * width) / 32767.0);
    int64_t cy = static_cast<int64_t>(static_cast<double>(int64_t{b} * height) / 32767.0);
    const int64_t r = static_cast<int64_t>(static_cast<double>(int64_t{c} * dropSize) / 32767.0);
    // A centre pushed back from the far edge lands two pixels short of it.
    if (cx + r >= width) cx = width - r - 2;
    if (cy + r >= height) cy = height - r - 2;
    if (cx < r) cx = r + 1;
    if (cy < r) cy = r + 1;
    return {static_cast<int32_t>(cx), static_cast<int32_t>(cy), static_cast<int32_t>(r)};
}

void RenderDropLens(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius, double k) {
    if (radius <= 0) return;
    const double radiusD = static_cast<double>(radius);
    const double scale = radiusD / std::log(radiusD * k + 1.0);
    const int64_t last = canvas.lastSampleIndex;

    const RowSpan rows = RowsInArea(canvas, int64_t{cy} - radius, int64_t{cy} + radius);
    for (int64_t y = rows.begin; y < rows.end; ++y) {
        const RowSpan span = AddressableSpan(canvas, y, int64_t{cx} - radius, int64_t{cx} + radius);
        for (int64_t x = span.begin; x < span.end; ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            const double dist = std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy));
            if (!(radiusD > dist)) continue;
            const double angle = std::atan2(static_cast<double>(cy - y), static_cast<double>(x - cx));

            const double r = (std::exp(dist / scale) - 1.0) / k;
            int64_t sx = static_cast<int64_t>(std::cos(angle) * r + static_cast<double>(cx));
            int64_t sy = static_cast<int64_t>(static_cast<double>(cy) - std::sin(angle) * r);
            if (sx < 0) sx = 0;
            else if (sx >= canvas.width) sx = canvas.width - 1;
            if (sy < 0) sy = 0;
            else if (sy >= canvas.height) sy = canvas.height - 1;

            for (int64_t p = 0; p < canvas.planeCount; ++p) {
                const int64_t d = Clamp(PixelIndex(canvas, x, y) + p, 0, last);
                const int64_t s = Clamp(PixelIndex(canvas, sx, sy) + p, 0, last);
                canvas.output[d] = canvas.working[s];
            }
            ShadeDropPixel(canvas.output + PixelIndex(canvas, x, y), canvas.planeCount, dist, radiusD, angle);
        }
    }
}

int32_t DropZoneOffset(double dist, double radius, double angle) {
    for (const DropBand& band : dropBands) {
        if (!(dist >= band.ratio * radius)) continue;
        for (int i = 0; i < band.zoneCount; ++i) {
            const DropZone& zone = band.zones[i];
            if (zone.low < angle && angle <= zone.high) return zone.offset;
        }
        return 0;  // a reached band ends the search, lit or not
    }
    return 0;
}

int32_t DropZoneOffsets(int32_t* offsets, int32_t capacity) {
    int32_t n = 0;
    for (const DropBand& band : dropBands)
        for (int i = 0; i < band.zoneCount; ++i, ++n)
            if (n < capacity) offsets[n] = band.zones[i].offset;
    return n;
}

void ShadeDropPixel(uint8_t* pixel, int32_t planeCount, double dist, double radius, double angle) {
    const int32_t offset = DropZoneOffset(dist, radius, angle);
    if (offset != 0) AdjustPixelBrightness(pixel, planeCount, offset);
}

void AdjustPixelBrightness(uint8_t* pixel, int32_t planeCount, int32_t offset) {
    for (int32_t p = 0; p < planeCount; ++p) {
        const int32_t v = pixel[p] + offset;
        pixel[p] = SaturatedSample(v);
    }
}

void SmoothDropDisk(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius) {
    if (radius <= 0) return;
    const int64_t planes = canvas.planeCount;
    const int64_t last = canvas.lastSampleIndex;
    const RowSpan rows = RowsInArea(canvas, int64_t{cy} - radius, int64_t{cy} + radius);
    const int64_t xBegin = int64_t{cx} - radius, xEnd = int64_t{cx} + radius;

    // Copy-back: the working copy takes the lens and shading results of the
    // square, so that later drops and the mean below read them.
    for (int64_t y = rows.begin; y < rows.end; ++y) {
        const RowSpan span = AddressableSpan(canvas, y, xBegin, xEnd);
        if (span.begin >= span.end) continue;
        const int64_t at = PixelIndex(canvas, span.begin, y);
        std::memcpy(canvas.working + at, canvas.output + at, static_cast<size_t>((span.end - span.begin) * planes));
    }

    // Reads of the ring one pixel beyond the disk stay on the area's edge
    // and in the buffer; for a drop inside the area they are the plain reads.
    const auto sample = [&](int64_t x, int64_t y, int64_t p) -> int32_t {
        const int64_t at = Clamp(y, 0, canvas.height - 1) * canvas.rowStride +
                           Clamp(x, 0, canvas.width - 1) * planes + p;
        return canvas.working[Clamp(at, 0, last)];
    };

    const double radiusD = static_cast<double>(radius);
    for (int64_t y = rows.begin; y < rows.end; ++y) {
        const RowSpan span = AddressableSpan(canvas, y, xBegin, xEnd);
        for (int64_t x = span.begin; x < span.end; ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            if (!(radiusD > std::sqrt(static_cast<double>(dx * dx + dy * dy)))) continue;
            for (int64_t p = 0; p < planes; ++p) {
                int32_t sum = 0;
                sum += sample(x - 1, y - 1, p) + 2 * sample(x, y - 1, p) + sample(x + 1, y - 1, p);
                sum += 2 * sample(x - 1, y, p) + 4 * sample(x, y, p) + 2 * sample(x + 1, y, p);
                sum += sample(x - 1, y + 1, p) + 2 * sample(x, y + 1, p) + sample(x + 1, y + 1, p);
                const int32_t v = sum >> 4;
                // 0 and 255 are not written: the lens and shading result stays.
                if (v > 0 && v < 255) canvas.output[PixelIndex(canvas, x, y) + p] = static_cast<uint8_t>(v);
            }
        }
    }
}

bool CanvasForRun(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                  const DropSettings& settings, DropCanvas& canvas) {
    const int64_t width = int64_t{area.right} - area.left;
    const int64_t height = int64_t{area.bottom} - area.top;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        return false;
    if (rowStride <= 0 || settings.planeCount <= 0 || settings.lastSampleIndex < 0) return false;
    if (settings.dropSize <= 0) return false;
    canvas = DropCanvas{output, working, static_cast<int32_t>(width), static_cast<int32_t>(height),
                        rowStride, settings.planeCount, settings.lastSampleIndex};
    return true;
}

Drop DrawNextDrop(const DropCanvas& canvas, int32_t dropSize) {
    const int32_t a = DropRandom();
    const int32_t b = DropRandom();
    const int32_t c = DropRandom();
    return PlaceDrop(a, b, c, canvas.width, canvas.height, dropSize);
}

void ScatterDropsDirect(uint8_t* output, const Rect32& area, int32_t rowStride,
                        uint8_t* working, const DropSettings& settings) {
    DropCanvas canvas{};
    if (!CanvasForRun(output, area, rowStride, working, settings, canvas)) return;
    const int64_t count = DropCount(canvas.width, canvas.height, settings.dropAmount, settings.dropSize);
    for (int64_t i = 0; i < count; ++i) {
        const Drop drop = DrawNextDrop(canvas, settings.dropSize);
        RenderDropLens(canvas, drop.cx, drop.cy, drop.radius, lensFactor);
        SmoothDropDisk(canvas, drop.cx, drop.cy, drop.radius);
    }
}
