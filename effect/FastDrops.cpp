// The table-driven engine. Every shortcut here rests on one condition,
// checked per drop: the drop's square and ring lie inside the area and the
// buffers hold the area's pixels row by row. Under it the direct code's
// clamps never act (see DirectDrops.h), a tap's source is centre + offset
// (see LensTable.h), and what is left is integer work on bytes.
#include "effect/FastDrops.h"

#include <emmintrin.h>

#include <cstddef>
#include <limits>

#include "effect/LensTable.h"
#include "effect/PaintingDrops.h"

namespace {

// Plane counts known when compiling, for the common layouts, and any other.
template <int32_t P>
struct FixedPlanes {
    static constexpr int32_t count = P;
};
struct AnyPlanes {
    int32_t count;
};

// The smoothing keeps one row of vertical sums on the stack.
constexpr int32_t maxSmoothPlanes = 8;
constexpr int32_t maxSumsPerRow = (2 * lensTableMaxRadius + 2) * maxSmoothPlanes;

bool SquareAndRingInside(const DropCanvas& c, int32_t cx, int32_t cy, int32_t radius) {
    return int64_t{cx} - radius >= 0 && int64_t{cy} - radius >= 0 && int64_t{cx} + radius < c.width &&
           int64_t{cy} + radius < c.height;
}

// The direct formula's source for an exact tap: trunc of the double sum,
// clamped to the area. The sums lie within a pixel of the drop's square,
// which lies inside the area, so they truncate within 32 bits.
const uint8_t* ExactSource(const DropCanvas& c, const LensExactSource& e, int32_t cx, int32_t cy) {
    int32_t sx = static_cast<int32_t>(e.a + static_cast<double>(cx));
    int32_t sy = static_cast<int32_t>(static_cast<double>(cy) + e.b);
    sx = sx < 0 ? 0 : sx >= c.width ? c.width - 1 : sx;
    sy = sy < 0 ? 0 : sy >= c.height ? c.height - 1 : sy;
    return c.working + static_cast<ptrdiff_t>(sy) * c.rowStride + static_cast<ptrdiff_t>(sx) * c.planeCount;
}

// The lens: each inside pixel copies its source pixel from the working copy
// and adds its zone offset, through the offset's byte map.
template <class Planes>
void LensFromTable(const DropCanvas& c, Planes planes, const LensTable& t, int32_t cx, int32_t cy) {
    const int32_t P = planes.count;
    const ptrdiff_t stride = c.rowStride;
    const int32_t radius = t.radius;
    const uint8_t* centre = c.working + static_cast<ptrdiff_t>(cy) * stride + static_cast<ptrdiff_t>(cx) * P;
    const LensExactSource* exact = t.exact;
    for (int32_t i = 0; i < 2 * radius; ++i) {
        const LensRow& row = t.rows[i];
        if (row.count == 0) continue;
        uint8_t* dst = c.output + static_cast<ptrdiff_t>(cy - radius + i) * stride +
                       static_cast<ptrdiff_t>(cx + row.begin) * P;
        const LensTap* tap = t.taps + row.first;
        const LensTap* const end = tap + row.count;
        for (; tap != end; ++tap, dst += P) {
            if (__builtin_expect(tap->shade == lensExactTap, 0)) {
                const uint8_t* src = ExactSource(c, *exact++, cx, cy);
                for (int32_t p = 0; p < P; ++p) dst[p] = SaturatedSample(src[p] + tap->zone);
                continue;
            }
            const uint8_t* src = centre + tap->oy * stride + tap->ox * P;
            const uint8_t* shade = lensShadeMaps[tap->shade];
            for (int32_t p = 0; p < P; ++p) dst[p] = shade[src[p]];
        }
    }
}

// memcpy for the short rows of a square, without a call per row.
inline void CopyRow(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n < 16) {
        for (size_t j = 0; j < n; ++j) dst[j] = src[j];
        return;
    }
    for (size_t j = 0;; j += 16) {
        if (j > n - 16) j = n - 16;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
        if (j == n - 16) break;
    }
}

// sums[j] = up[j] + 2 * mid[j] + down[j] for j < n, the rows one stride
// apart. Chunks of 16; the last chunk overlaps the one before rather than
// reading past the row, which rewrites equal values.
void VerticalSums(const uint8_t* mid, ptrdiff_t stride, int32_t n, uint16_t* sums) {
    const uint8_t* up = mid - stride;
    const uint8_t* down = mid + stride;
    if (n < 16) {
        for (int32_t j = 0; j < n; ++j) sums[j] = static_cast<uint16_t>(up[j] + 2 * mid[j] + down[j]);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    for (int32_t j = 0;; j += 16) {
        if (j > n - 16) j = n - 16;
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + j));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + j));
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(d, zero)),
                                         _mm_slli_epi16(_mm_unpacklo_epi8(m, zero), 1));
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(d, zero)),
                                         _mm_slli_epi16(_mm_unpackhi_epi8(m, zero), 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 8), hi);
        if (j == n - 16) break;
    }
}

// dst[j] = (sums[j] + 2 * sums[j + P] + sums[j + 2P]) >> 4 for j < n, where
// that lies in 1..254; 0 and 255 leave dst[j] as it is. The result depends
// on `sums` alone, so an overlapping last chunk rewrites equal values.
void WeightedMeans(const uint16_t* sums, int32_t P, int32_t n, uint8_t* dst) {
    if (n < 16) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t v = (sums[j] + 2 * sums[j + P] + sums[j + 2 * P]) >> 4;
            if (v > 0 && v < 255) dst[j] = static_cast<uint8_t>(v);
        }
        return;
    }
    const __m128i none = _mm_setzero_si128(), full = _mm_set1_epi8(static_cast<char>(0xFF));
    const auto means8 = [&](int32_t j) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j + P));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j + 2 * P));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, c), _mm_slli_epi16(b, 1)), 4);
    };
    for (int32_t j = 0;; j += 16) {
        if (j > n - 16) j = n - 16;
        const __m128i v = _mm_packus_epi16(means8(j), means8(j + 8));  // each mean is at most 255
        const __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(v, none), _mm_cmpeq_epi8(v, full));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                         _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v)));
        if (j == n - 16) break;
    }
}

// Copy-back of the square, then the 3 x 3 weighted mean of each inside
// pixel, computed per row as [1 2 1] down the columns and [1 2 1] across:
// the same integer sum in another order.
void SmoothFromTable(const DropCanvas& c, int32_t P, const LensTable& t, int32_t cx, int32_t cy) {
    const ptrdiff_t stride = c.rowStride;
    const int32_t radius = t.radius;
    const ptrdiff_t left = static_cast<ptrdiff_t>(cx - radius) * P;
    const size_t squareBytes = static_cast<size_t>(2 * radius) * P;
    for (int32_t y = cy - radius; y < cy + radius; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride + left;
        CopyRow(c.working + at, c.output + at, squareBytes);
    }

    uint16_t sums[maxSumsPerRow];
    for (int32_t i = 0; i < 2 * radius; ++i) {
        const LensRow& row = t.rows[i];
        if (row.count == 0) continue;
        // Columns cx + begin - 1 .. cx + begin + count: the inside run and
        // the neighbour on each side.
        const ptrdiff_t first = static_cast<ptrdiff_t>(cy - radius + i) * stride +
                                static_cast<ptrdiff_t>(cx + row.begin - 1) * P;
        VerticalSums(c.working + first, stride, (row.count + 2) * P, sums);
        WeightedMeans(sums, P, row.count * P, c.output + first + P);
    }
}

template <class Planes>
void DrawFromTable(const DropCanvas& c, Planes planes, const LensTable& t, int32_t cx, int32_t cy) {
    LensFromTable(c, planes, t, cx, cy);
    if (planes.count <= maxSmoothPlanes) {
        SmoothFromTable(c, planes.count, t, cx, cy);
    } else {
        SmoothDropDisk(c, cx, cy, t.radius);
    }
}

using TableLookup = const LensTable* (*)(int32_t radius);

// The table for a drop that may take it, or null.
const LensTable* TableForDrop(const DropCanvas& c, bool buffersHoldArea, int32_t cx, int32_t cy, int32_t radius,
                              TableLookup lookup) {
    if (!buffersHoldArea || radius < 1 || radius > lensTableMaxRadius) return nullptr;
    if (!SquareAndRingInside(c, cx, cy, radius)) return nullptr;
    return lookup(radius);
}

void DrawDrop(const DropCanvas& c, bool buffersHoldArea, int32_t cx, int32_t cy, int32_t radius,
              TableLookup lookup = &LensTableFor) {
    if (radius <= 0) return;
    const LensTable* table = TableForDrop(c, buffersHoldArea, cx, cy, radius, lookup);
    if (!table) {
        RenderDropLens(c, cx, cy, radius, lensFactor);
        SmoothDropDisk(c, cx, cy, radius);
        return;
    }
    switch (c.planeCount) {
        case 1: DrawFromTable(c, FixedPlanes<1>{}, *table, cx, cy); break;
        case 3: DrawFromTable(c, FixedPlanes<3>{}, *table, cx, cy); break;
        case 4: DrawFromTable(c, FixedPlanes<4>{}, *table, cx, cy); break;
        default: DrawFromTable(c, AnyPlanes{c.planeCount}, *table, cx, cy); break;
    }
}

// As a statement the optimiser keeps: it drops a loop of _mm_prefetch
// calls, which change no value, at -O3.
inline void Prefetch(const uint8_t* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

}  // namespace

bool BuffersHoldArea(const DropCanvas& c) {
    if (c.planeCount <= 0 || c.rowStride <= 0 || c.width <= 0 || c.height <= 0) return false;
    const int64_t rowBytes = int64_t{c.width} * c.planeCount;
    return rowBytes <= c.rowStride && int64_t{c.height - 1} * c.rowStride + rowBytes - 1 <= c.lastSampleIndex;
}

void PrefetchDropSquare(const DropCanvas& c, const Drop& d) {
    if (d.radius <= 0 || !SquareAndRingInside(c, d.cx, d.cy, d.radius)) return;
    const ptrdiff_t stride = c.rowStride;
    const ptrdiff_t left = static_cast<ptrdiff_t>(d.cx - d.radius) * c.planeCount;
    const ptrdiff_t right = static_cast<ptrdiff_t>(d.cx + d.radius + 1) * c.planeCount - 1;
    for (int32_t y = d.cy - d.radius; y <= d.cy + d.radius; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
        for (ptrdiff_t at = left; at < right + 64; at += 64) {
            const ptrdiff_t i = at < right ? at : right;
            Prefetch(c.output + row + i);
            Prefetch(c.working + row + i);
        }
    }
}

bool DropUsesLensTable(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius) {
    return TableForDrop(canvas, BuffersHoldArea(canvas), cx, cy, radius, &LensTableFor) != nullptr;
}

void DrawDropWithBuiltTables(const DropCanvas& canvas, bool buffersHoldArea, const Drop& drop) {
    DrawDrop(canvas, buffersHoldArea, drop.cx, drop.cy, drop.radius, &BuiltLensTable);
}

void DrawDropFast(const DropCanvas& canvas, int32_t cx, int32_t cy, int32_t radius) {
    DrawDrop(canvas, BuffersHoldArea(canvas), cx, cy, radius);
}

void ScatterDropsFast(uint8_t* output, const Rect32& area, int32_t rowStride,
                      uint8_t* working, const DropSettings& settings) {
    DropCanvas canvas{};
    if (!CanvasForRun(output, area, rowStride, working, settings, canvas)) return;
    const bool buffersHoldArea = BuffersHoldArea(canvas);
    const int64_t count = DropCount(canvas.width, canvas.height, settings.dropAmount, settings.dropSize);
    // Placement takes only draws, so each drop is placed one ahead and its
    // square fetched into the cache while the drop before it is drawn.
    // (Fetching further ahead measured no faster.) Drops of radius 0 draw
    // nothing and are never placed.
    PaintingDrops drops(canvas.width, canvas.height, settings.dropSize, count);
    Drop next{};
    bool more = drops.Next(next);
    if (more && buffersHoldArea) PrefetchDropSquare(canvas, next);
    while (more) {
        const Drop drop = next;
        more = drops.Next(next);
        if (more && buffersHoldArea) PrefetchDropSquare(canvas, next);
        DrawDrop(canvas, buffersHoldArea, drop.cx, drop.cy, drop.radius);
    }
}
