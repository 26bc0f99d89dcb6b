#include "effect/ParallelDrops.h"

#include <emmintrin.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>

#include "effect/DropKernels.h"
#include "effect/FastDrops.h"
#include "effect/LensTable.h"
#include "effect/WorkerThreads.h"

namespace {

constexpr int32_t batchDrops = 2048;
constexpr int32_t batchSlots = 4;
// Draws per batch at most: runs of mostly zero radii (size 1 or 2) still
// hand their few drops over while the calling thread draws on.
constexpr int64_t batchDraws = 8 * batchDrops;
// Bands as tall as a footprint reach no further than their neighbours, and
// their drops wait for drops of at most four other bands; a drop that
// would wait for more waits for every other band to reach it.
constexpr int32_t maxWaits = 4;
constexpr int32_t waitForAll = -1;
// The grid's tiles: short, so that a drop near a band's edge waits only
// for drops that come close to it across the edge; as many as fit the
// bound, so that the grid stays small.
constexpr int32_t baseTileRows = 8, baseTileColumns = 64;
constexpr int64_t maxTiles = 32768;
constexpr int64_t untouched = -1;
constexpr int32_t bandBits = 6;  // maxWorkerThreads bands
static_assert(maxWorkerThreads <= (1 << bandBits), "a tile's last drop names its band in bandBits bits");

// One drop as a drawing thread takes it.
struct ScheduledDrop {
    Drop drop;
    int32_t waitCount;           // entries of waitBand / waitIndex, or waitForAll
    int64_t index;                // place among the run's drops of radius 1 or more
    int64_t waitIndex[maxWaits];  // wait until band waitBand[i] has drawn this drop
    int32_t waitBand[maxWaits];
};

struct Batch {
    int32_t size;
    int64_t end;  // index after the batch's last drop
    uint8_t band[batchDrops];
    ScheduledDrop drops[batchDrops];
};

// What a band's thread tells the others, each on its own cache line: every
// drop of the band with an index below `drawnBelow` is drawn, and the band
// no longer reads the first `count` batches.
struct alignas(64) Progress {
    std::atomic<int64_t> drawnBelow{0};
};
struct alignas(64) BatchesDone {
    std::atomic<int64_t> count{0};
};

struct Run {
    DropCanvas canvas;
    int32_t dropSize;
    int32_t bands;

    // The calling thread's own: the draws and the grid.
    int64_t drawsLeft;
    int64_t nextIndex;
    int64_t produced;
    int64_t oldestInUse;  // lowest batch some band may still read, as last seen
    int32_t tileRows, tileColumns, tilesAcross, tilesDown;
    int64_t* lastTouch;      // per tile: (index << bandBits) | band, or untouched
    uint8_t* bandOfTileRow;  // per row of tiles
    Batch* slots;

    Progress progress[maxWorkerThreads];
    BatchesDone batchesDone[maxWorkerThreads];
    alignas(64) std::atomic<int64_t> published{0};
    std::atomic<bool> finished{false};
};

template <class Ready, class Idle>
void WaitUntil(Ready ready, Idle idle) {
    for (int spins = 0; !ready(); ++spins) {
        if (idle()) {
            spins = 0;
            continue;
        }
        if (spins < 256) _mm_pause();
        else sched_yield();
    }
}

const auto nothingElse = [] { return false; };

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// ---- the calling thread: draws, footprints, waits

void NoteWait(ScheduledDrop& s, int32_t band, int64_t index) {
    if (s.waitCount == waitForAll) return;
    for (int32_t i = 0; i < s.waitCount; ++i)
        if (s.waitBand[i] == band) {
            if (index > s.waitIndex[i]) s.waitIndex[i] = index;
            return;
        }
    if (s.waitCount == maxWaits) {
        s.waitCount = waitForAll;
        return;
    }
    s.waitBand[s.waitCount] = band;
    s.waitIndex[s.waitCount++] = index;
}

// Fills in where the drop is drawn and what it waits for, and makes it the
// last drop of every tile of its footprint.
void Schedule(Run& run, const Drop& d, ScheduledDrop& s, uint8_t& band) {
    const DropCanvas& c = run.canvas;
    // The footprint's corners, each clamped to the area on its own: a drop
    // beyond an edge still reads the edge's pixels.
    const int64_t x0 = Clamp(int64_t{d.cx} - d.radius - 1, 0, c.width - 1);
    const int64_t x1 = Clamp(int64_t{d.cx} + d.radius + 1, 0, c.width - 1);
    const int64_t y0 = Clamp(int64_t{d.cy} - d.radius - 1, 0, c.height - 1);
    const int64_t y1 = Clamp(int64_t{d.cy} + d.radius + 1, 0, c.height - 1);
    const int64_t centreRow = Clamp(d.cy, 0, c.height - 1);
    const int32_t own = run.bandOfTileRow[centreRow / run.tileRows];

    s.drop = d;
    s.index = run.nextIndex++;
    s.waitCount = 0;
    band = static_cast<uint8_t>(own);
    const int64_t mark = (s.index << bandBits) | own;
    for (int64_t ty = y0 / run.tileRows; ty <= y1 / run.tileRows; ++ty) {
        int64_t* tile = run.lastTouch + ty * run.tilesAcross;
        for (int64_t tx = x0 / run.tileColumns; tx <= x1 / run.tileColumns; ++tx) {
            const int64_t last = tile[tx];
            if (last != untouched && (last & ((1 << bandBits) - 1)) != own)
                NoteWait(s, static_cast<int32_t>(last & ((1 << bandBits) - 1)), last >> bandBits);
            tile[tx] = mark;
        }
    }
}

bool SlotFree(Run& run) {
    if (run.produced - run.oldestInUse < batchSlots) return true;
    int64_t oldest = run.produced;
    for (int32_t b = 0; b < run.bands; ++b) {
        const int64_t done = run.batchesDone[b].count.load(std::memory_order_acquire);
        if (done < oldest) oldest = done;
    }
    run.oldestInUse = oldest;
    return run.produced - oldest < batchSlots;
}

// Fills and publishes the next batch if its slot is free and draws are
// left; true when it did.
bool Produce(Run& run) {
    if (run.drawsLeft == 0 || !SlotFree(run)) return false;
    Batch& batch = run.slots[run.produced % batchSlots];
    int32_t n = 0;
    for (int64_t draws = 0; n < batchDrops && draws < batchDraws && run.drawsLeft > 0; ++draws) {
        const Drop d = DrawNextDrop(run.canvas, run.dropSize);
        --run.drawsLeft;
        if (d.radius <= 0) continue;  // three draws, no pixel
        Schedule(run, d, batch.drops[n], batch.band[n]);
        ++n;
    }
    batch.size = n;
    batch.end = run.nextIndex;
    run.published.store(++run.produced, std::memory_order_release);
    if (run.drawsLeft == 0) run.finished.store(true, std::memory_order_release);
    return true;
}

// ---- every thread: one band's drops

template <class Idle>
void WaitForEarlierDrops(Run& run, int32_t own, const ScheduledDrop& s, Idle idle) {
    if (s.waitCount == waitForAll) {
        for (int32_t b = 0; b < run.bands; ++b) {
            if (b == own) continue;
            const std::atomic<int64_t>& drawnBelow = run.progress[b].drawnBelow;
            WaitUntil([&] { return drawnBelow.load(std::memory_order_acquire) >= s.index; }, idle);
        }
        return;
    }
    for (int32_t i = 0; i < s.waitCount; ++i) {
        const std::atomic<int64_t>& drawnBelow = run.progress[s.waitBand[i]].drawnBelow;
        const int64_t index = s.waitIndex[i];
        WaitUntil([&] { return drawnBelow.load(std::memory_order_acquire) > index; }, idle);
    }
}

template <class Idle>
void DrawBatch(Run& run, int32_t own, const Batch& batch, Idle idle) {
    std::atomic<int64_t>& drawnBelow = run.progress[own].drawnBelow;
    const auto nextOwn = [&](int32_t i) {
        while (i < batch.size && batch.band[i] != own) ++i;
        return i;
    };
    int32_t i = nextOwn(0);
    if (i < batch.size) PrefetchDropSquare(run.canvas, batch.drops[i].drop);
    while (i < batch.size) {
        const ScheduledDrop& s = batch.drops[i];
        drawnBelow.store(s.index, std::memory_order_release);
        const int32_t after = nextOwn(i + 1);
        WaitForEarlierDrops(run, own, s, idle);
        if (after < batch.size) PrefetchDropSquare(run.canvas, batch.drops[after].drop);
        DrawDropWithBuiltTables(run.canvas, true, s.drop);
        idle();  // the calling thread keeps the ring filled
        i = after;
    }
    drawnBelow.store(batch.end, std::memory_order_release);
}

template <class Idle>
void DrawBand(Run& run, int32_t own, Idle idle) {
    for (int64_t next = 0;; ++next) {
        WaitUntil(
            [&] {
                return run.published.load(std::memory_order_acquire) > next ||
                       run.finished.load(std::memory_order_acquire);
            },
            idle);
        if (run.published.load(std::memory_order_acquire) <= next) return;  // finished, nothing more
        DrawBatch(run, own, run.slots[next % batchSlots], idle);
        run.batchesDone[own].count.store(next + 1, std::memory_order_release);
    }
}

void Member(void* context, int32_t member, int32_t members) {
    Run& run = *static_cast<Run*>(context);
    if (member != 0) {
        DrawBand(run, member, nothingElse);
        return;
    }
    // Everything that depends on the team's size happens here, before the
    // first batch is published.
    run.bands = members;
    for (int32_t t = 0; t < run.tilesDown; ++t)
        run.bandOfTileRow[t] = static_cast<uint8_t>(int64_t{t} * members / run.tilesDown);
    DrawBand(run, 0, [&run] { return Produce(run); });
}

}  // namespace

void ScatterDropsParallel(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                          const DropSettings& settings, int32_t threads) {
    DropCanvas canvas{};
    const bool splittable = threads > 1 && CanvasForRun(output, area, rowStride, working, settings, canvas) &&
                            BuffersHoldArea(canvas) && canvas.height >= 2 * baseTileRows;
    if (!splittable) {
        ScatterDropsFast(output, area, rowStride, working, settings);
        return;
    }
    const int64_t count = DropCount(canvas.width, canvas.height, settings.dropAmount, settings.dropSize);
    if (count <= 0) return;  // no drop, no draw, as in the sequential engine
    if (threads > maxWorkerThreads) threads = maxWorkerThreads;
    const int64_t tileRowsAvailable = canvas.height / baseTileRows;
    if (threads > tileRowsAvailable) threads = static_cast<int32_t>(tileRowsAvailable);

    Run run{};
    run.canvas = canvas;
    run.dropSize = settings.dropSize;
    run.drawsLeft = count;
    run.tileRows = baseTileRows;
    run.tileColumns = baseTileColumns;
    for (;;) {
        const int64_t across = (int64_t{canvas.width} + run.tileColumns - 1) / run.tileColumns;
        const int64_t down = (int64_t{canvas.height} + run.tileRows - 1) / run.tileRows;
        if (across * down <= maxTiles) {
            run.tilesAcross = static_cast<int32_t>(across);
            run.tilesDown = static_cast<int32_t>(down);
            break;
        }
        (run.tileColumns <= 8 * run.tileRows ? run.tileColumns : run.tileRows) *= 2;
    }
    if (threads > run.tilesDown) threads = run.tilesDown;

    // One block from the C runtime's heap, like the working copy: the ring,
    // the grid and the bands of its rows.
    const size_t tiles = static_cast<size_t>(run.tilesAcross) * run.tilesDown;
    const size_t bytes = sizeof(Batch) * batchSlots + sizeof(int64_t) * tiles + run.tilesDown;
    void* block = std::malloc(bytes);
    if (!block) {
        ScatterDropsFast(output, area, rowStride, working, settings);
        return;
    }
    run.slots = static_cast<Batch*>(block);
    run.lastTouch = reinterpret_cast<int64_t*>(run.slots + batchSlots);
    run.bandOfTileRow = reinterpret_cast<uint8_t*>(run.lastTouch + tiles);
    for (size_t t = 0; t < tiles; ++t) run.lastTouch[t] = untouched;

    // Every table the run can use, before any thread draws.
    BuildLensTables(settings.dropSize, threads);
    RunTeam(threads, &Member, &run);
    std::free(block);
}
