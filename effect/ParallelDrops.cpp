#include "effect/ParallelDrops.h"

#include <emmintrin.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effect/DirectDrops.h"
#include "effect/FastDrops.h"
#include "effect/LensTable.h"
#include "effect/PaintingDrops.h"
#include "effect/WorkerThreads.h"

namespace {

// Drops in flight at most, the ring's size (a power of two, smaller for
// runs of fewer drops). Drop i takes slot i % size once drop i - size is
// drawn, and slots are filled in order, so when drop i enters the ring
// every drop up to i - size is drawn: a predecessor that far back needs no
// wait, and a nearer one is named by its distance.
constexpr int64_t maxRingDrops = 8192, minRingDrops = 64;
static_assert((maxRingDrops & (maxRingDrops - 1)) == 0 && maxRingDrops <= 65536, "distances in 16 bits");
constexpr int32_t maxPredecessors = 24;
// A drop with more predecessors than that waits for every drop from its
// farthest predecessor on.
constexpr int16_t waitForRange = -1;
// Drops a thread takes at once: a few small ones, so that taking costs
// little beside drawing, but large ones singly, since a drop that waits
// holds up the drops its thread took after it.
int64_t TakeDrops(int32_t dropSize) { return dropSize <= 20 ? 4 : dropSize <= 40 ? 2 : 1; }
// Drops the calling thread places before it hands them over.
constexpr int32_t publishDrops = 16;
// A wait is mostly for a drop that another thread is drawing, a few
// microseconds; giving up the processor sooner would lose it for a time
// slice on a busy machine.
constexpr int spinsBeforeYield = 4096;
// How far ahead of the drop it places the calling thread fetches a slot.
constexpr int64_t prefetchSlots = 24;
// The grid: square tiles, as small as the bound on their number allows.
constexpr int32_t baseTileShift = 4;
constexpr int64_t maxTiles = 65536;
// The working copy is made in slices of this size, which also spread the
// first touch of a fresh block's pages over the threads.
constexpr size_t copySliceBytes = size_t{1} << 20;
// Drops placed ahead of their scheduling, so that their tiles are fetched
// into the cache meanwhile.
constexpr int32_t lookahead = 8;

// One drop as a drawing thread takes it: a cache line.
struct ScheduledDrop {
    Drop drop;
    int16_t predecessorCount;  // or waitForRange
    uint16_t farthest;         // the largest distance to a predecessor
    uint16_t distance[maxPredecessors];
};
static_assert(sizeof(ScheduledDrop) == 64, "one drop, one cache line");

struct alignas(64) Counter {
    std::atomic<int64_t> value{0};
};

// The tiles of everything a drop reads or writes: its square, the ring of
// the smoothing and the lens sources, all within one pixel of the square,
// each corner clamped to the area on its own (a drop beyond an edge still
// reads the edge's pixels).
struct TileSpan {
    int64_t column0, column1, row0, row1;
};

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

TileSpan FootprintTiles(const DropCanvas& c, int32_t shift, const Drop& d) {
    return {Clamp(int64_t{d.cx} - d.radius - 1, 0, c.width - 1) >> shift,
            Clamp(int64_t{d.cx} + d.radius + 1, 0, c.width - 1) >> shift,
            Clamp(int64_t{d.cy} - d.radius - 1, 0, c.height - 1) >> shift,
            Clamp(int64_t{d.cy} + d.radius + 1, 0, c.height - 1) >> shift};
}

struct Run {
    // Read by every thread, written before any starts.
    DropCanvas canvas;
    ScheduledDrop* ring;
    std::atomic<int64_t>* drawn;  // per slot: the last drop drawn from it, or -1
    int64_t ringSize, ringMask;
    int64_t takeDrops;
    // What comes before the first drop, in slices that any thread takes:
    // the missing lens tables (largest first), then the working copy.
    int32_t tableRadii[lensTableMaxRadius];
    int64_t tables;
    const uint8_t* copyFrom;
    size_t copyBytes;
    int64_t preparations;  // tables + slices of the copy

    // The calling thread's own, on lines of their own, so that its writes
    // do not take the lines above from the threads that read them.
    struct alignas(64) Placing {
        PaintingDrops* drops;  // the run's draws, taken only here
        struct Placed {
            Drop drop;
            TileSpan tiles;
        } ahead[lookahead];  // placed, not yet numbered: a queue
        int32_t aheadFirst, aheadCount;
        bool allPlaced;
        int64_t placed;                  // drops numbered so far
        int32_t tileShift, tilesAcross;  // tiles of 2^tileShift pixels square
        uint32_t* lastTouch;             // per tile: the last drop whose footprint met it
    } placing;

    Counter preparationsTaken, preparationsDone;
    Counter published;  // drops 0 .. published - 1 are in the ring
    Counter taken;      // drops 0 .. taken - 1 belong to some thread
    alignas(64) std::atomic<bool> finished{false};  // published is final
};

template <class Ready, class Idle>
void WaitUntil(Ready ready, Idle idle) {
    for (int spins = 0; !ready(); ++spins) {
        if (idle()) {
            spins = 0;
            continue;
        }
        if (spins < spinsBeforeYield) _mm_pause();
        else sched_yield();
    }
}

// ---- the calling thread: draws, footprints, predecessors

void NotePredecessor(ScheduledDrop& s, uint16_t distance) {
    if (distance > s.farthest) s.farthest = distance;
    if (s.predecessorCount == waitForRange) return;
    for (int32_t i = 0; i < s.predecessorCount; ++i)
        if (s.distance[i] == distance) return;
    if (s.predecessorCount == maxPredecessors) {
        s.predecessorCount = waitForRange;
        return;
    }
    s.distance[s.predecessorCount++] = distance;
}

// Makes drop `index` the last drop of every tile of its footprint, noting
// the drops it must wait for.
void Schedule(Run& run, const Drop& d, const TileSpan& span, int64_t index, ScheduledDrop& s) {
    s.drop = d;
    s.predecessorCount = 0;
    s.farthest = 0;
    const uint32_t mark = static_cast<uint32_t>(index);
    for (int64_t ty = span.row0; ty <= span.row1; ++ty) {
        uint32_t* tile = run.placing.lastTouch + ty * run.placing.tilesAcross;
        for (int64_t tx = span.column0; tx <= span.column1; ++tx) {
            const uint32_t distance = mark - tile[tx];
            if (distance < run.ringSize) NotePredecessor(s, static_cast<uint16_t>(distance));
            tile[tx] = mark;
        }
    }
}

// Fills the queue of placed drops, fetching their tiles.
void PlaceAhead(Run& run) {
    Drop d{};
    while (run.placing.aheadCount < lookahead && run.placing.drops->Next(d)) {
        const TileSpan span = FootprintTiles(run.canvas, run.placing.tileShift, d);
        for (int64_t ty = span.row0; ty <= span.row1; ++ty)
            __builtin_prefetch(run.placing.lastTouch + ty * run.placing.tilesAcross + span.column0, 1);
        run.placing.ahead[(run.placing.aheadFirst + run.placing.aheadCount++) % lookahead] = {d, span};
    }
}

bool SlotFree(const Run& run, int64_t index) {
    return index < run.ringSize ||
           run.drawn[index & run.ringMask].load(std::memory_order_acquire) >= index - run.ringSize;
}

// Numbers and hands over up to publishDrops drops while the ring has room;
// true when it handed over any or ran out of draws.
bool Produce(Run& run) {
    if (run.placing.allPlaced || !SlotFree(run, run.placing.placed)) return false;
    const int64_t first = run.placing.placed;
    for (;;) {
        PlaceAhead(run);
        if (run.placing.aheadCount == 0) {
            run.placing.allPlaced = true;
            break;
        }
        if (run.placing.placed - first == publishDrops || !SlotFree(run, run.placing.placed)) break;
        // The slot's line was last read by the thread that drew its previous
        // drop: asking for it early hides the transfer.
        __builtin_prefetch(&run.ring[(run.placing.placed + prefetchSlots) & run.ringMask], 1);
        __builtin_prefetch(&run.drawn[(run.placing.placed + prefetchSlots) & run.ringMask], 0);
        const Run::Placing::Placed& next = run.placing.ahead[run.placing.aheadFirst];
        Schedule(run, next.drop, next.tiles, run.placing.placed, run.ring[run.placing.placed & run.ringMask]);
        run.placing.aheadFirst = (run.placing.aheadFirst + 1) % lookahead;
        --run.placing.aheadCount;
        ++run.placing.placed;
    }
    run.published.value.store(run.placing.placed, std::memory_order_release);
    if (run.placing.allPlaced) run.finished.store(true, std::memory_order_release);
    return true;
}

// ---- every thread

template <class Idle>
void DrawScheduled(Run& run, int64_t index, Idle idle) {
    const ScheduledDrop& s = run.ring[index & run.ringMask];
    const auto waitFor = [&](int64_t earlier) {
        const std::atomic<int64_t>& slot = run.drawn[earlier & run.ringMask];
        WaitUntil([&] { return slot.load(std::memory_order_acquire) >= earlier; }, idle);
    };
    if (s.predecessorCount == waitForRange) {
        for (int64_t earlier = index - s.farthest; earlier < index; ++earlier) waitFor(earlier);
    } else {
        for (int32_t i = 0; i < s.predecessorCount; ++i) waitFor(index - s.distance[i]);
    }
    DrawDropWithBuiltTables(run.canvas, true, s.drop);
    run.drawn[index & run.ringMask].store(index, std::memory_order_release);
}

// Asks the cache for what drawing drop `index` reads first: its pixels
// and the states of its predecessors' slots, which other threads wrote.
void Prefetch(const Run& run, int64_t index) {
    const ScheduledDrop& s = run.ring[index & run.ringMask];
    PrefetchDropSquare(run.canvas, s.drop);
    if (s.predecessorCount == waitForRange) return;
    for (int32_t i = 0; i < s.predecessorCount; ++i)
        __builtin_prefetch(&run.drawn[(index - s.distance[i]) & run.ringMask], 0);
}

// Takes the next drops handed over, up to run.takeDrops; false when none is.
bool Take(Run& run, int64_t& first, int64_t& count) {
    int64_t next = run.taken.value.load(std::memory_order_relaxed);
    for (;;) {
        const int64_t available = run.published.value.load(std::memory_order_acquire) - next;
        if (available <= 0) return false;
        count = available < run.takeDrops ? available : run.takeDrops;
        if (run.taken.value.compare_exchange_weak(next, next + count, std::memory_order_relaxed)) {
            first = next;
            return true;
        }
    }
}

template <class Idle>
void DrawUntilDone(Run& run, Idle idle) {
    for (int spins = 0;;) {
        // The calling thread fills the ring first: placing a drop costs
        // far less than drawing one, and the others draw what it places.
        if (idle()) {
            spins = 0;
            continue;
        }
        int64_t first = 0, count = 0;
        if (Take(run, first, count)) {
            spins = 0;
            Prefetch(run, first);
            for (int64_t i = first; i < first + count; ++i) {
                if (i + 1 < first + count) Prefetch(run, i + 1);
                DrawScheduled(run, i, idle);
            }
            continue;
        }
        if (run.finished.load(std::memory_order_acquire) &&
            run.taken.value.load(std::memory_order_relaxed) >= run.published.value.load(std::memory_order_acquire))
            return;
        if (++spins < spinsBeforeYield) _mm_pause();
        else sched_yield();
    }
}

void Prepare(Run& run) {
    for (int64_t slice; (slice = run.preparationsTaken.value.fetch_add(1, std::memory_order_relaxed)) <
                        run.preparations;) {
        if (slice < run.tables) {
            BuildLensTable(run.tableRadii[slice]);
        } else {
            const size_t at = static_cast<size_t>(slice - run.tables) * copySliceBytes;
            const size_t bytes = run.copyBytes - at < copySliceBytes ? run.copyBytes - at : copySliceBytes;
            std::memcpy(run.canvas.working + at, run.copyFrom + at, bytes);
        }
        run.preparationsDone.value.fetch_add(1, std::memory_order_release);
    }
}

void Member(void* context, int32_t member) {
    Run& run = *static_cast<Run*>(context);
    Prepare(run);
    if (member != 0) {
        DrawUntilDone(run, [] { return false; });
        return;
    }
    // The first drop is handed over once every table is built and the
    // working copy complete, on whichever threads did it.
    WaitUntil([&run] { return run.preparationsDone.value.load(std::memory_order_acquire) == run.preparations; },
              [] { return false; });
    DrawUntilDone(run, [&run] { return Produce(run); });
}

}  // namespace

void ScatterDropsParallel(uint8_t* output, const Rect32& area, int32_t rowStride, uint8_t* working,
                          const DropSettings& settings, int32_t threads, bool copyFirst) {
    const size_t copyBytes = copyFirst && settings.lastSampleIndex >= 0 ? size_t(settings.lastSampleIndex) + 1 : 0;
    const auto sequential = [&] {
        if (copyBytes > 0) std::memcpy(working, output, copyBytes);
        ScatterDropsFast(output, area, rowStride, working, settings);
    };
    DropCanvas canvas{};
    const bool splittable = threads > 1 && CanvasForRun(output, area, rowStride, working, settings, canvas) &&
                            BuffersHoldArea(canvas);
    const int64_t count =
        splittable ? DropCount(canvas.width, canvas.height, settings.dropAmount, settings.dropSize) : 0;
    if (count <= 0) {  // also no drop, no draw, as in the sequential engine
        sequential();
        return;
    }

    Run run{};
    run.canvas = canvas;
    run.takeDrops = TakeDrops(settings.dropSize);
    int64_t across = 0, down = 0;
    for (run.placing.tileShift = baseTileShift;; ++run.placing.tileShift) {
        across = ((int64_t{canvas.width} - 1) >> run.placing.tileShift) + 1;
        down = ((int64_t{canvas.height} - 1) >> run.placing.tileShift) + 1;
        if (across * down <= maxTiles) break;
    }
    run.placing.tilesAcross = static_cast<int32_t>(across);

    // One block from the C runtime's heap, like the working copy: the ring,
    // its slots' states and the grid.
    const size_t tiles = static_cast<size_t>(across * down);
    run.ringSize = minRingDrops;
    while (run.ringSize < maxRingDrops && run.ringSize < count) run.ringSize *= 2;
    run.ringMask = run.ringSize - 1;
    const size_t slots = static_cast<size_t>(run.ringSize);
    const size_t bytes = (sizeof(ScheduledDrop) + sizeof(std::atomic<int64_t>)) * slots + sizeof(uint32_t) * tiles;
    void* block = std::malloc(bytes);
    if (!block) {
        sequential();
        return;
    }
    run.ring = static_cast<ScheduledDrop*>(block);
    run.drawn = reinterpret_cast<std::atomic<int64_t>*>(run.ring + slots);
    run.placing.lastTouch = reinterpret_cast<uint32_t*>(run.drawn + slots);
    for (size_t i = 0; i < slots; ++i) new (&run.drawn[i]) std::atomic<int64_t>(-1);
    // A tile holds the low 32 bits of its last drop's number, and a drop at
    // a distance of the ring's size or more needs no wait; so a tile starts
    // as if touched that long before the first drop. (A distance that wraps
    // past 2^32 names some real earlier drop: a needless wait, never a
    // missing one.)
    const uint32_t untouched = static_cast<uint32_t>(-run.ringSize);
    for (size_t t = 0; t < tiles; ++t) run.placing.lastTouch[t] = untouched;

    // Every table the run can use is built before any thread draws.
    run.tables = PrepareLensTables(settings.dropSize, run.tableRadii);
    run.copyFrom = output;
    run.copyBytes = copyBytes;
    run.preparations = run.tables + static_cast<int64_t>((copyBytes + copySliceBytes - 1) / copySliceBytes);
    {
        PaintingDrops drops(canvas.width, canvas.height, settings.dropSize, count);
        run.placing.drops = &drops;
        RunTeam(threads, &Member, &run);
    }
    std::free(block);
}
