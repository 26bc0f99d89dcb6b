#include "effect/LensTable.h"

#include <cmath>

#include "effect/DirectDrops.h"
#include "effect/WorkerThreads.h"

namespace {

// Inside pixels of a radius, counted in integers: dx^2 + dy^2 < R^2 is the
// same test as R > sqrt(dx^2 + dy^2) in double for these small squares (the
// build below checks it pixel by pixel). Per row, the inside columns are
// -m .. min(m, R - 1) with m the largest integer whose square is below
// R^2 - dy^2.
constexpr int32_t InsideCount(int32_t radius) {
    int32_t n = 0;
    for (int32_t dy = -radius; dy < radius; ++dy) {
        const int32_t room = radius * radius - dy * dy;  // dx^2 must stay below it
        if (room <= 0) continue;
        int32_t low = 0, high = radius;  // low^2 < room <= high^2
        while (high - low > 1) {
            const int32_t mid = (low + high) / 2;
            (mid * mid < room ? low : high) = mid;
        }
        n += low + (low < radius - 1 ? low : radius - 1) + 1;
    }
    return n;
}

constexpr int32_t TotalTaps() {
    int32_t n = 0;
    for (int32_t r = 1; r <= lensTableMaxRadius; ++r) n += InsideCount(r);
    return n;
}

constexpr int32_t totalTaps = TotalTaps();

// Where each radius' taps start in the shared array.
struct TapBases {
    int32_t at[lensTableMaxRadius + 2] = {};
    constexpr TapBases() {
        for (int32_t r = 1; r <= lensTableMaxRadius; ++r) at[r + 1] = at[r] + InsideCount(r);
    }
};
constexpr TapBases tapBases;
constexpr int32_t totalRows = lensTableMaxRadius * (lensTableMaxRadius + 1);  // sum of 2R

// Exact taps are few: about one per row left of the centre (2R - 1 at most
// for the radii 1..100), plus rare coincidences. Each radius has its own
// share of the pool, so that radii can be built at once on several threads;
// a radius that would overflow its share goes untabulated.
constexpr int32_t ExactShare(int32_t radius) { return 2 * radius + 32; }
struct ExactBases {
    int32_t at[lensTableMaxRadius + 2] = {};
    constexpr ExactBases() {
        for (int32_t r = 1; r <= lensTableMaxRadius; ++r) at[r + 1] = at[r] + ExactShare(r);
    }
};
constexpr ExactBases exactBases;
constexpr int32_t exactCapacity = exactBases.at[lensTableMaxRadius + 1];

LensTap taps[totalTaps];
LensRow rows[totalRows];
LensExactSource exactPool[exactCapacity];

// One map row per offset of the zone table, row 0 for offset 0; all made
// before the first table is built, and only read while tables are built.
int32_t shadeOffsets[lensShadeRows];
int32_t shadeRowsUsed = 0;

void PrepareShadeRows() {
    if (shadeRowsUsed != 0) return;
    int32_t offsets[lensShadeRows];
    const int32_t listed = DropZoneOffsets(offsets + 1, lensShadeRows - 1);
    offsets[0] = 0;
    const int32_t count = 1 + (listed < lensShadeRows - 1 ? listed : lensShadeRows - 1);
    for (int32_t i = 0; i < count; ++i) {
        bool known = false;
        for (int32_t j = 0; j < shadeRowsUsed; ++j) known = known || shadeOffsets[j] == offsets[i];
        if (known) continue;
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t shaded = v + offsets[i];
            lensShadeMaps[shadeRowsUsed][v] = SaturatedSample(shaded);
        }
        shadeOffsets[shadeRowsUsed++] = offsets[i];
    }
}

// The map row of a zone offset; -1 for an offset without a row (a table
// with more offsets than rows), whose radius then goes untabulated.
int32_t ShadeRow(int32_t offset) {
    for (int32_t i = 0; i < shadeRowsUsed; ++i)
        if (shadeOffsets[i] == offset) return i;
    return -1;
}

enum class TableState : uint8_t { unbuilt, ready, refused };
TableState states[lensTableMaxRadius + 1];
LensTable tables[lensTableMaxRadius + 1];

// A fraction this close to 1 may round up to the next integer when the
// centre is added (see LensTable.h).
constexpr double nearOne = 1.0 - 1.0 / (1 << 20);

bool NeedsExactSource(double v, int32_t radius) {
    const double whole = std::floor(v);
    if (!(whole >= -radius && whole <= radius)) return true;
    return v - whole >= nearOne;  // v - floor(v) is exact or rounds monotonically
}

// Fills the table of one radius; false when some pixel does not fit the
// description in LensTable.h, and the radius is then left to the direct code.
bool Build(int32_t radius) {
    const int32_t tapBase = tapBases.at[radius];
    const int32_t rowBase = (radius - 1) * radius;  // sum of 2r for r < radius
    // The same operations as RenderDropLens, in the same order, written as
    // the same expressions so that the compiler makes the same library
    // calls (it turns the sine and cosine of one angle into one sincos in
    // both places).
    const double k = lensFactor;
    const double radiusD = static_cast<double>(radius);
    const double scale = radiusD / std::log(radiusD * k + 1.0);

    const int32_t exactStart = exactBases.at[radius], exactEnd = exactBases.at[radius + 1];
    int32_t exactUsed = exactStart;
    const int32_t capacity = tapBases.at[radius + 1] - tapBase;
    int32_t n = 0;
    for (int32_t i = 0; i < 2 * radius; ++i) {
        const int64_t dy = int64_t{i} - radius;
        LensRow& row = rows[rowBase + i];
        row = {0, 0, static_cast<uint32_t>(n)};
        bool ended = false;
        for (int64_t dx = -radius; dx < radius; ++dx) {
            const double dist = std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy));
            const bool inside = radiusD > dist;
            // The smoothing's own test, on the integer sum.
            if (inside != (radiusD > std::sqrt(static_cast<double>(dx * dx + dy * dy)))) return false;
            if (!inside) {
                ended = row.count > 0;
                continue;
            }
            if (ended || n >= capacity) return false;  // not one run per row
            if (row.count == 0) row.begin = static_cast<int16_t>(dx);
            ++row.count;

            // cy - y is -dy: a pixel on the centre's row has angle atan2(+0, dx).
            const double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
            const double r = (std::exp(dist / scale) - 1.0) / k;
            const double a = std::cos(angle) * r;
            const double b = -(std::sin(angle) * r);

            // The source stays within a pixel of the square (r < R), which
            // keeps every sum with a centre inside 32 bits.
            if (!(std::fabs(a) <= radius + 1) || !(std::fabs(b) <= radius + 1)) return false;

            LensTap& tap = taps[tapBase + n++];
            const int32_t zone = DropZoneOffset(dist, radiusD, angle);
            const int32_t shade = ShadeRow(zone);
            if (shade < 0 || zone < -128 || zone > 127) return false;
            tap.zone = static_cast<int8_t>(zone);
            if (NeedsExactSource(a, radius) || NeedsExactSource(b, radius)) {
                if (exactUsed >= exactEnd) return false;
                exactPool[exactUsed++] = {a, b};
                tap.ox = tap.oy = 0;
                tap.shade = lensExactTap;
            } else {
                tap.ox = static_cast<int8_t>(std::floor(a));
                tap.oy = static_cast<int8_t>(std::floor(b));
                tap.shade = static_cast<uint8_t>(shade);
            }
        }
    }
    if (n != capacity) return false;
    tables[radius] = {radius, rows + rowBase, taps + tapBase, exactPool + exactStart, exactUsed - exactStart};
    return true;
}

void BuildRadius(int32_t radius) {
    states[radius] = Build(radius) ? TableState::ready : TableState::refused;
}

}  // namespace

uint8_t lensShadeMaps[lensShadeRows][256];

const LensTable* LensTableFor(int32_t radius) {
    if (radius < 1 || radius > lensTableMaxRadius) return nullptr;
    if (states[radius] == TableState::unbuilt) {
        PrepareShadeRows();
        BuildRadius(radius);
    }
    return BuiltLensTable(radius);
}

const LensTable* BuiltLensTable(int32_t radius) {
    if (radius < 1 || radius > lensTableMaxRadius) return nullptr;
    return states[radius] == TableState::ready ? &tables[radius] : nullptr;
}

int32_t PrepareLensTables(int32_t largestRadius, int32_t* missing) {
    if (largestRadius > lensTableMaxRadius) largestRadius = lensTableMaxRadius;
    // Largest first: the work of a radius grows with its area, so the long
    // builds start early and the short ones fill the gaps.
    int32_t count = 0;
    for (int32_t radius = largestRadius; radius >= 1; --radius)
        if (states[radius] == TableState::unbuilt) missing[count++] = radius;
    if (count > 0) PrepareShadeRows();
    return count;
}

void BuildLensTable(int32_t radius) {
    if (radius >= 1 && radius <= lensTableMaxRadius && states[radius] == TableState::unbuilt) BuildRadius(radius);
}

void BuildLensTables(int32_t largestRadius, int32_t threads) {
    int32_t missing[lensTableMaxRadius];
    const int32_t count = PrepareLensTables(largestRadius, missing);
    auto build = [&missing](int32_t slice) { BuildLensTable(missing[slice]); };
    RunSlices(count, threads, build);
}

size_t LensTableStaticBytes() {
    return sizeof taps + sizeof rows + sizeof exactPool + sizeof states + sizeof tables + sizeof lensShadeMaps +
           sizeof shadeOffsets;
}
