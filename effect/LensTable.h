#pragma once
// The lens geometry of one radius, worked out once: for every pixel of the
// drop's square strictly inside the disk, where the lens takes its samples
// (as an offset from the centre) and which zone offset shades it. The
// values come from the same double operations, in the same order, as the
// direct evaluation in DirectDrops.cpp, so a drop drawn from the table is
// byte for byte the drop drawn from the formulas.
//
// Why an offset from the centre is exact. The direct source column is
// trunc(a + cx) with a = cos(angle) * r, the addition rounded to double;
// the table keeps ox = floor(a) and the fast engine takes cx + ox. For a drop
// whose square lies inside the area, cx + ox >= cx - R >= 0, so trunc and
// floor agree whenever the rounded sum stays below the next integer n + 1.
// The exact sum lies in [n, n + frac(a)]; the doubles of magnitude below
// 2^32 (cx is a 32-bit value, and |a| <= R + 1 is checked) lie at most 2^-21
// apart, so a sum with frac(a) < 1 - 2^-20 rounds to a value below n + 1 and
// truncates to n. Taps whose frac(a) or frac(b) reaches 1 - 2^-20 are marked
// exact and keep their doubles; the engine evaluates them as the direct code
// does, for whatever centre. The row works the same way with
// b = -(sin(angle) * r): cy - sin(angle) * r and cy + b are the same double.
// The typical exact tap is the pixel left of the centre on its row, where
// sin(angle) is sin(pi as a double), about 1.2e-16, not 0.
//
// Storage is fixed and static, sized for radii 1..lensTableMaxRadius; a
// table once built is kept for the life of the module. Building happens on
// the thread that runs the engine: LensTableFor builds a missing radius on
// first use, BuildLensTables builds the radii of a run up front, spread over
// worker threads (each radius has its own storage). Drawing threads look the
// tables up with BuiltLensTable, which never builds.
#include <cstddef>
#include <cstdint>

// The largest radius with a table; the dialog accepts sizes up to 100.
constexpr int32_t lensTableMaxRadius = 100;

struct LensTap {
    int8_t ox, oy;  // source offset from the centre: floor(a), floor(b)
    int8_t zone;    // the zone table's brightness offset, 0 for none
    uint8_t shade;  // the row of LensShadeMaps for `zone`, or lensExactTap
};

// Marks a tap whose source comes from the next LensExactSource (its zone
// offset is then applied as it stands).
constexpr uint8_t lensExactTap = 0xFF;

// The zone offsets as byte maps: row `shade` maps a sample to the sample
// plus that row's offset, saturated at 0 and 255. Row 0 is offset 0.
constexpr int32_t lensShadeRows = 16;
extern uint8_t lensShadeMaps[lensShadeRows][256];

// The doubles of an exact tap, for the direct evaluation of its source:
// column trunc(a + cx), row trunc(cy + b), each then clamped to the area.
struct LensExactSource {
    double a;  // cos(angle) * r
    double b;  // -(sin(angle) * r)
};

// One row dy of the square: its inside pixels are the columns
// dx = begin .. begin + count - 1 (one run, since the disk is convex and
// symmetric), taps[first] .. taps[first + count - 1] in column order.
struct LensRow {
    int16_t begin;
    uint16_t count;
    uint32_t first;
};

struct LensTable {
    int32_t radius;
    const LensRow* rows;           // 2 * radius rows, dy = -radius .. radius - 1
    const LensTap* taps;           // the inside pixels, row by row
    const LensExactSource* exact;  // the exact taps' doubles, in tap order
    int32_t exactCount;
};

// The table of `radius` for the engine's lens factor, built on first use.
// Null for radii outside 1..lensTableMaxRadius, and for a radius whose table
// could not be built as described (then the direct evaluation draws it).
const LensTable* LensTableFor(int32_t radius);

// The table of `radius` if it has been built, else null; never builds, so
// any thread may call it while no build runs.
const LensTable* BuiltLensTable(int32_t radius);

// Builds every table of radius 1..largestRadius (capped at
// lensTableMaxRadius) not yet built, on up to `threads` threads, the calling
// thread included; returns when all are built. Not to be called while
// another thread draws or builds.
void BuildLensTables(int32_t largestRadius, int32_t threads);

// The same in pieces, for threads that the caller runs itself: on the
// calling thread, PrepareLensTables writes the radii 1..largestRadius not yet
// built into `missing` (room for lensTableMaxRadius), largest first, and
// returns their count; then BuildLensTable builds one of them, on any
// thread, several radii at once; no table is looked up until all are built
// and the builders are joined or have published their end.
int32_t PrepareLensTables(int32_t largestRadius, int32_t* missing);
void BuildLensTable(int32_t radius);

// Bytes of static storage that the tables reserve, all radii together.
size_t LensTableStaticBytes();
