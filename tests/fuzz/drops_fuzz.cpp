// libFuzzer target for the rain-drop engine. Each input becomes one run:
// an area (also empty or inverted), a row stride (at the minimum, padded,
// below the minimum so that rows overlap, zero or negative), a plane count,
// a buffer that holds rows x stride bytes or fewer, an amount and a size
// (0, 1..100, above 100, the 16-bit range a stored pair can hold, any 32-bit
// value), the random state to start from and the threads to draw on. Both
// buffers sit between guard bytes that AddressSanitizer also poisons, so a
// stray read is reported as well as a stray write; after the run the guards
// must hold their pattern. ScatterDrops and the reference ScatterDropsDirect
// run from the same random state on identical buffers and must agree byte
// for byte.
//
// Sizes are bounded so that an execution takes about a millisecond: areas
// mostly up to 64 x 64, where every drop of size 32 or more meets an edge,
// sometimes up to 240 x 240, room for a drop of radius 100 inside, and a
// bound on the pixel visits of the run.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/ScatterDrops.h"

namespace {

constexpr size_t guardSize = 64;
constexpr uint8_t guardByte = 0xA5;

// A buffer of exactly `size` bytes between two poisoned guards.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : size_(size), storage_(size + 2 * guardSize, guardByte) {
        ASAN_POISON_MEMORY_REGION(storage_.data(), guardSize);
        ASAN_POISON_MEMORY_REGION(storage_.data() + guardSize + size_, guardSize);
    }
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size()); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* Data() { return storage_.data() + guardSize; }
    size_t Size() const { return size_; }
    bool GuardsIntact() {
        ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size());
        for (size_t i = 0; i < guardSize; ++i)
            if (storage_[i] != guardByte || storage_[guardSize + size_ + i] != guardByte) return false;
        return true;
    }

private:
    size_t size_;
    std::vector<uint8_t> storage_;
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

// The drops of a run and its pixel visits, as an upper bound.
struct Workload {
    int64_t drops = 0, visits = 0;
};

Workload Estimate(int64_t width, int64_t height, const DropSettings& s) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || s.dropSize <= 0) return {};
    Workload w;
    w.drops = DropCount(static_cast<int32_t>(width), static_cast<int32_t>(height), s.dropAmount, s.dropSize);
    if (w.drops <= 0) return {};
    const int64_t side = std::min<int64_t>(int64_t{s.dropSize} * 2 + 2, std::max(width, height));
    const int64_t square = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
    if (__builtin_mul_overflow(w.drops, square, &w.visits)) w.visits = INT64_MAX;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);

    // The area: mostly a proper rectangle anywhere in the document, sometimes
    // raw values that may be empty, inverted or overflow a subtraction.
    Rect32 area{};
    int64_t width = 0, height = 0;
    if (in.ConsumeIntegralInRange(0, 7) != 0) {
        const int32_t largest = in.ConsumeIntegralInRange(0, 7) != 0 ? 64 : 240;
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
    int64_t bytes = stride > 0 && stride <= (int64_t{1} << 20) ? rows * stride : 64;
    if (bytes > (int64_t{1} << 20)) bytes = 64;
    if (in.ConsumeIntegralInRange(0, 7) == 0) bytes = in.ConsumeIntegralInRange<int64_t>(1, bytes);

    DropSettings settings{planes, static_cast<int32_t>(bytes - 1), 0, 0};
    settings.dropAmount = ConsumeParameter(in);
    settings.dropSize = ConsumeParameter(in);
    const uint32_t randomState = in.ConsumeIntegral<uint32_t>();
    // Threads to draw on: mostly one, which costs no thread starts; 0 lets
    // the engine choose (one for areas this small).
    const int32_t threads = in.ConsumeIntegralInRange(0, 7) != 0 ? 1 : in.ConsumeIntegralInRange<int32_t>(0, 8);
    // Sample visits, bounded so that each execution stays short; a run of
    // one drop may take twice as many, room for a radius of 100 inside the
    // area (the largest table).
    const Workload workload = Estimate(width, height, settings);
    int64_t visits = 0;
    if (__builtin_mul_overflow(workload.visits, int64_t{std::max(planes, 1)}, &visits) ||
        visits > (workload.drops == 1 ? int64_t{1} << 16 : int64_t{1} << 15))
        return -1;

    if (std::getenv("DROPS_FUZZ_VERBOSE"))
        std::fprintf(stderr,
                     "area %d %d %d %d, stride %lld, planes %d, bytes %lld, amount %d, size %d, state %u, threads %d\n",
                     area.top, area.left, area.bottom, area.right, static_cast<long long>(stride), planes,
                     static_cast<long long>(bytes), settings.dropAmount, settings.dropSize, randomState, threads);

    GuardedBuffer output(static_cast<size_t>(bytes)), working(static_cast<size_t>(bytes));
    GuardedBuffer referenceOutput(static_cast<size_t>(bytes)), referenceWorking(static_cast<size_t>(bytes));
    for (size_t i = 0; i < output.Size(); ++i)
        output.Data()[i] = static_cast<uint8_t>(i * 131 + (i / 7) * 17 + (randomState & 0xFF));
    std::memcpy(working.Data(), output.Data(), output.Size());
    std::memcpy(referenceOutput.Data(), output.Data(), output.Size());
    std::memcpy(referenceWorking.Data(), output.Data(), output.Size());

    const int32_t stride32 = static_cast<int32_t>(stride);
    SetDropRandomState(randomState);
    ScatterDrops(output.Data(), area, stride32, working.Data(), settings, threads);
    const uint32_t stateAfter = DropRandomState();
    SetDropRandomState(randomState);
    ScatterDropsDirect(referenceOutput.Data(), area, stride32, referenceWorking.Data(), settings);

    if (!output.GuardsIntact() || !working.GuardsIntact() || !referenceOutput.GuardsIntact() ||
        !referenceWorking.GuardsIntact())
        Fail("a guard byte changed");
    if (std::memcmp(output.Data(), referenceOutput.Data(), output.Size()) != 0)
        Fail("ScatterDrops and ScatterDropsDirect disagree");
    if (stateAfter != DropRandomState()) Fail("the engines took different numbers of draws");
    return 0;
}
