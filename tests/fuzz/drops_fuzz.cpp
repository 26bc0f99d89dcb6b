// libFuzzer target for the rain-drop engine. Each input becomes one run:
// an area (also empty or inverted), a row stride (at the minimum, padded,
// below the minimum so that rows overlap, zero or negative), a plane count,
// a buffer that holds rows x stride bytes or fewer, an amount and a size
// (0, 1..100, above 100, the 16-bit range a stored pair can hold, any 32-bit
// value), the random state to start from and the threads to draw on. Both
// buffers sit between guard bytes that AddressSanitizer also poisons, so a
// stray read is reported as well as a stray write; after the run the guards
// must hold their pattern. ScatterDrops and the reference ScatterDropsDirect
// run from the same random state on identical buffers and must leave the
// same bytes in both buffers. The plug-in's own entry, CopyAndScatterDrops,
// which makes the working copy itself, takes the place of ScatterDrops for 1
// input in 4; its working buffer then starts with other bytes. Both are
// built from the same functions, so the engine is also held to a rendition
// of its own rules that shares no code with it: the plain model's run on
// any area (tests/effect/ModelEngine.h, RunClipped), written from the
// clipping rules DirectDrops.h states, for drops that meet an edge and for
// overlapping, padded and short rows, on every run the engine takes (a
// positive stride and plane count, an area and a buffer it accepts) at an
// amount and a size in the 16-bit range.
//
// What an execution may cost is chosen so that a long run keeps its rate
// (the figures are in tests/README.md): the reference engine evaluates its
// formulas for every pixel of a drop's square and smooths every sample from
// nine, a few hundred nanoseconds a sample under the sanitizers, and a team
// of threads costs its starts and, when the drops wait for one another, a
// hand-over between threads for every drop. So:
// - Areas: of the proper rectangles, 7 in 8 have sides up to 64, where every
//   drop of size 32 or more meets an edge, and 1 in 8 sides up to 240. 1
//   input in 8 gives a raw rectangle instead.
// - Teams (2 to 4 threads, enough for every way a team starts its members,
//   or 0: the engine's choice, one thread for areas this small): 1 in 2 of
//   the large areas, whose drops spread over many tiles of the team's grid,
//   and 1 in 8 of the others, whose drops mostly wait for one another.
// - Bounds, on upper estimates (each drop's square at the largest radius,
//   clipped to the area): a run of several drops visits at most workSamples
//   samples, a run of one drop at most oneDropSamples (a radius of 90 inside
//   the area, in one plane); at most maxDrops drops, room for the team's
//   ring of 8192 drops to wrap (in a 1 x 1 area);
//   on a team of T threads, drops x (T - 1)^2 at most maxTeamHandovers, as a
//   chain of waiting drops costs more the more threads pass it around.
//   Inputs past them are rejected (kept out of the corpus).
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/DirectDrops.h"
#include "tests/effect/ModelEngine.h"
#include "effect/ScatterDrops.h"

namespace {

constexpr int64_t workSamples = int64_t{1} << 14, oneDropSamples = int64_t{1} << 15;
constexpr int64_t maxDrops = int64_t{1} << 14;
constexpr int64_t maxTeamHandovers = int64_t{1} << 14;

constexpr size_t guardSize = 64;
constexpr uint8_t guardByte = 0xA5;
// The largest buffer an input asks for (the stride is bounded below).
constexpr size_t maxBufferBytes = size_t{1} << 20;

// The storage of the run's four buffers, made once: a fresh block of a
// megabyte per execution would cost its page faults every time. All of it
// stays poisoned except the bytes of the buffer in use.
class GuardedSlot {
public:
    GuardedSlot() : storage_(maxBufferBytes + 2 * guardSize) {
        ASAN_POISON_MEMORY_REGION(storage_.data(), storage_.size());
    }
    ~GuardedSlot() { ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size()); }
    GuardedSlot(const GuardedSlot&) = delete;
    GuardedSlot& operator=(const GuardedSlot&) = delete;
    uint8_t* Slot() { return storage_.data(); }

private:
    std::vector<uint8_t> storage_;
};

GuardedSlot& Slot(int index) {
    static GuardedSlot slots[4];
    return slots[index];
}

// A buffer of exactly `size` bytes between two poisoned guards, in one slot.
class GuardedBuffer {
public:
    GuardedBuffer(int slot, size_t size) : start_(Slot(slot).Slot()), size_(size) {
        ASAN_UNPOISON_MEMORY_REGION(start_, Span());
        std::memset(start_, guardByte, guardSize);
        std::memset(Data() + size_, guardByte, guardSize);
        ASAN_POISON_MEMORY_REGION(start_, guardSize);
        ASAN_POISON_MEMORY_REGION(Data() + size_, guardSize);
    }
    ~GuardedBuffer() { ASAN_POISON_MEMORY_REGION(start_, Span()); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* Data() { return start_ + guardSize; }
    size_t Size() const { return size_; }
    bool GuardsIntact() {
        ASAN_UNPOISON_MEMORY_REGION(start_, Span());
        for (size_t i = 0; i < guardSize; ++i)
            if (start_[i] != guardByte || Data()[size_ + i] != guardByte) return false;
        return true;
    }

private:
    size_t Span() const { return size_ + 2 * guardSize; }
    uint8_t* start_;
    size_t size_;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "drops_fuzz: %s\n", what);
    std::abort();
}

int32_t ConsumeParameter(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int32_t>(0, 100);   // what the dialog accepts
    case 1: return in.ConsumeIntegralInRange<int32_t>(0, 300);   // just past it
    case 2: return in.ConsumeIntegralInRange<int32_t>(0, 65535); // a stored 16-bit pair
    default: return in.ConsumeIntegral<int32_t>();
    }
}

// The drops of a run (as DropCount gives them, 0 or less for none) and the
// pixels of their squares, an upper bound.
struct Workload {
    int64_t drops = 0, pixels = 0;
};

Workload Estimate(int64_t width, int64_t height, const DropSettings& s) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || s.dropSize <= 0) return {};
    Workload w;
    w.drops = DropCount(static_cast<int32_t>(width), static_cast<int32_t>(height), s.dropAmount, s.dropSize);
    if (w.drops <= 0) return w;
    const int64_t side = std::min<int64_t>(int64_t{s.dropSize} * 2 + 2, std::max(width, height));
    const int64_t square = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
    if (__builtin_mul_overflow(w.drops, square, &w.pixels)) w.pixels = INT64_MAX;
    return w;
}

bool WithinBounds(const Workload& w, int32_t planes, int32_t threads) {
    int64_t samples = 0;
    if (__builtin_mul_overflow(w.pixels, int64_t{std::max(planes, 1)}, &samples) || w.drops > maxDrops) return false;
    if (samples > (w.drops == 1 ? oneDropSamples : workSamples)) return false;
    return threads <= 1 || w.drops * (threads - 1) * (threads - 1) <= maxTeamHandovers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);

    // The area: mostly a proper rectangle anywhere in the document, sometimes
    // raw values that may be empty, inverted or overflow a subtraction.
    Rect32 area{};
    int64_t width = 0, height = 0;
    bool large = false;
    if (in.ConsumeIntegralInRange(0, 7) != 0) {
        large = in.ConsumeIntegralInRange(0, 7) == 0;
        const int32_t largest = large ? 240 : 64;
        width = in.ConsumeIntegralInRange<int32_t>(1, largest);
        height = in.ConsumeIntegralInRange<int32_t>(1, largest);
        area.top = in.ConsumeIntegralInRange<int32_t>(-70000, 70000);
        area.left = in.ConsumeIntegralInRange<int32_t>(-70000, 70000);
        area.bottom = static_cast<int32_t>(area.top + height);
        area.right = static_cast<int32_t>(area.left + width);
    } else {
        area = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                in.ConsumeIntegral<int32_t>()};
        width = int64_t{area.right} - area.left;
        height = int64_t{area.bottom} - area.top;
    }
    const int32_t planes = in.ConsumeIntegralInRange(0, 7) != 0 ? in.ConsumeIntegralInRange<int32_t>(1, 5)
                                                                : in.ConsumeIntegralInRange<int32_t>(-2, 40);

    // The stride, measured against the tight row of width x planes bytes.
    const int64_t tight = std::max<int64_t>(1, std::min<int64_t>(width, 240) * std::max(planes, 1));
    int64_t stride = 0;
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: stride = tight; break;
    case 1: stride = tight + in.ConsumeIntegralInRange<int32_t>(1, 64); break;
    case 2: stride = in.ConsumeIntegralInRange<int64_t>(1, tight); break;  // rows overlap
    case 3: stride = in.ConsumeIntegralInRange<int32_t>(-5, 0); break;
    case 4: stride = in.ConsumeIntegral<int32_t>(); break;
    default: stride = in.ConsumeIntegralInRange<int64_t>(1, 3 * tight + 64); break;  // any, up to wide padding
    }

    // The buffers hold rows x stride bytes, or fewer when the input asks
    // for a lastSampleIndex short of that.
    const int64_t rows = std::clamp<int64_t>(height, 1, 240);
    constexpr int64_t largestBuffer = static_cast<int64_t>(maxBufferBytes);
    int64_t bytes = stride > 0 && stride <= largestBuffer ? rows * stride : 64;
    if (bytes > largestBuffer) bytes = 64;
    if (in.ConsumeIntegralInRange(0, 7) == 0) bytes = in.ConsumeIntegralInRange<int64_t>(1, bytes);

    DropSettings settings{planes, static_cast<int32_t>(bytes - 1), 0, 0};
    settings.dropAmount = ConsumeParameter(in);
    settings.dropSize = ConsumeParameter(in);
    const uint32_t randomState = in.ConsumeIntegral<uint32_t>();
    // Threads to draw on: one, which costs no thread starts, or a team.
    const bool team = in.ConsumeIntegralInRange(0, 7) < (large ? 4 : 1);
    const int32_t threads = team ? in.ConsumeIntegralInRange<int32_t>(0, 4) : 1;
    const bool copyFirst = in.ConsumeIntegralInRange(0, 3) == 0;
    const Workload workload = Estimate(width, height, settings);
    if (!WithinBounds(workload, planes, threads)) return -1;

    static const bool verbose = std::getenv("DROPS_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr,
                     "area %d %d %d %d, stride %lld, planes %d, bytes %lld, amount %d, size %d, drops %lld, state %u, "
                     "threads %d%s\n",
                     area.top, area.left, area.bottom, area.right, static_cast<long long>(stride), planes,
                     static_cast<long long>(bytes), settings.dropAmount, settings.dropSize,
                     static_cast<long long>(workload.drops), randomState, threads,
                     copyFirst ? ", copy made by the run" : "");

    GuardedBuffer output(0, static_cast<size_t>(bytes)), working(1, static_cast<size_t>(bytes));
    GuardedBuffer referenceOutput(2, static_cast<size_t>(bytes)), referenceWorking(3, static_cast<size_t>(bytes));
    for (size_t i = 0; i < output.Size(); ++i)
        output.Data()[i] = static_cast<uint8_t>(i * 131 + (i / 7) * 17 + (randomState & 0xFF));
    if (copyFirst) std::memset(working.Data(), 0x5A, working.Size());
    else std::memcpy(working.Data(), output.Data(), output.Size());
    std::memcpy(referenceOutput.Data(), output.Data(), output.Size());
    std::memcpy(referenceWorking.Data(), output.Data(), output.Size());

    const std::vector<uint8_t> before(output.Data(), output.Data() + output.Size());
    const int32_t stride32 = static_cast<int32_t>(stride);
    SetDropRandomState(randomState);
    if (copyFirst) CopyAndScatterDrops(output.Data(), area, stride32, working.Data(), settings, threads);
    else ScatterDrops(output.Data(), area, stride32, working.Data(), settings, threads);
    const uint32_t stateAfter = DropRandomState();
    SetDropRandomState(randomState);
    ScatterDropsDirect(referenceOutput.Data(), area, stride32, referenceWorking.Data(), settings);

    if (!output.GuardsIntact() || !working.GuardsIntact() || !referenceOutput.GuardsIntact() ||
        !referenceWorking.GuardsIntact())
        Fail("a guard byte changed");
    if (std::memcmp(output.Data(), referenceOutput.Data(), output.Size()) != 0)
        Fail("ScatterDrops and ScatterDropsDirect disagree");
    if (std::memcmp(working.Data(), referenceWorking.Data(), working.Size()) != 0)
        Fail("ScatterDrops and ScatterDropsDirect leave different working copies");
    if (stateAfter != DropRandomState()) Fail("the engines took different numbers of draws");

    DropCanvas canvas{};
    std::vector<uint8_t> modelOut = before, modelWork = before;
    if (settings.dropAmount >= 0 && settings.dropAmount <= 65535 && settings.dropSize >= 1 &&
        settings.dropSize <= 65535 &&
        CanvasForRun(modelOut.data(), area, stride32, modelWork.data(), settings, canvas)) {
        model::Buffers buffers{canvas.width, canvas.height, canvas.planeCount, canvas.rowStride,
                               canvas.lastSampleIndex, modelOut.data(), modelWork.data()};
        model::Sequence random(randomState);
        model::RunClipped(buffers, random, settings.dropAmount, settings.dropSize);
        if (std::memcmp(output.Data(), modelOut.data(), output.Size()) != 0)
            Fail("the engine and the model's rendition of the clipping rules disagree");
        if (std::memcmp(referenceWorking.Data(), modelWork.data(), modelWork.size()) != 0)
            Fail("the engine and the model leave different working copies");
        if (random.State() != stateAfter) Fail("the engine and the model took different numbers of draws");
    }
    return 0;
}
