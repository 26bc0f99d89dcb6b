// Random sequences of selectors against random records, through the real
// DLL. Each sequence is seeded (the seed is in every failure message; set
// OMBREL_SEQUENCE_SEED to run just that one), loads the module, makes a
// bounded number of calls, sometimes reloads, and unloads. Before each call
// the host changes its record and its behaviour at random: tile sizes,
// missing host functions, plane counts and data cases, filter rectangles in
// the 16-bit or the 32-bit form (block absent, unmarked or marked), delivered
// rectangles, strides and padding that the buffer really has, requestData
// codes, cancel answers, a refused access service, missing basic services,
// a missing record or result cell, and noise in every byte the plug-in does
// not own. A model of the dispatcher and the filter run predicts each
// result cell, whether pixels are requested and rendered, and the random
// sequence; a rendered buffer must equal the reference engine's rendering.
//
// Selector 0 is left out: the about box is a modal dialog that needs a
// display and an answerer (the soak covers it). The access service always
// answers GetAccessForPlugin and refuses the module handles, so no call finds
// a module instance and Start never shows its dialog.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/robust/HostChecks.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

namespace L = testhost::layout;
using robust::CodeFor;
using robust::OutRectOf;

constexpr uint32_t firstSeed = 20261222;
constexpr int sequences = 1000;
constexpr int maxCalls = 20;
const char* const accessName = "KX Access Suite";

// What the sequences exercised, printed and checked at the end.
struct Tally {
    int calls = 0, starts = 0, requested = 0, refusedDeliveries = 0, rendered = 0, cancelled = 0, contained = 0,
        reloads = 0;
} tally;

struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    int32_t Int(int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(engine);
    }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine) < p; }
    template <typename T, size_t N>
    T Pick(const T (&values)[N]) {
        return values[static_cast<size_t>(Int(0, static_cast<int32_t>(N) - 1))];
    }
};

// The bytes of the filter record the plug-in reads or writes, or that the
// host's own functions and tables occupy; every other byte is host noise.
bool FieldByte(size_t i) {
    const std::pair<size_t, size_t> fields[] = {
        {L::cancelTest, 4},    {L::pointA, 4},        {L::imagePlanes, 2},   {L::filterRect, 8},
        {L::prepareReplyA, 8}, {L::rectA, 8},         {L::outRect, 12},      {L::outPixels, 8},
        {L::rectB, 8},         {L::pointB, 8},        {L::dataCase, 2},      {L::requestData, 4},
        {L::casePlanes, 2},    {L::tileHeight, 4},    {L::basicServices, 8}, {L::wideCoordBlock, 4},
    };
    for (const auto& f : fields)
        if (i >= f.first && i < f.first + f.second) return true;
    return false;
}

bool AccessHeld(const StandInHost& host) {
    int held = 0;
    for (const ServiceCall& c : host.granted) held += c.name == accessName;
    for (const ServiceCall& c : host.released) held -= c.name == accessName;
    return held > 0;
}

class Sequence {
public:
    explicit Sequence(uint32_t seed) : rng_(seed) {}

    void Run() {
        ASSERT_TRUE(host_.Load());
        const int32_t w = rng_.Int(1, 40), h = rng_.Int(1, 30), p = rng_.Int(1, 5);
        host_.SetDocument(Document::Pattern(w, h, p));
        for (size_t i = 0; i < layout::hostFilterBlockSize; ++i)
            if (!FieldByte(i)) host_.Filter().Data()[i] = static_cast<uint8_t>(rng_.Int(0, 255));
        host_.Filter().Put32(L::pluginToken, rng_.Int(1, INT32_MAX));
        const int calls = rng_.Int(1, maxCalls);
        for (int call = 0; call < calls && !testing::Test::HasFatalFailure(); ++call) {
            SCOPED_TRACE("call " + std::to_string(call));
            if (rng_.Chance(0.04)) Reload();
            Perturb();
            OneCall();
        }
        Settle();
        host_.Unload();
        EXPECT_EQ(robust::UnloadLeftovers(host_), "");
    }

private:
    // A host hands over its basic services with every real record; the
    // module releases its services through those of the last call, so the
    // last call before an unload is an ordinary Finish.
    void Settle() {
        host_.passNullRecord = host_.passNullResultCell = false;
        host_.Filter().PutPtr(L::basicServices, host_.BasicServicesTable());
        host_.Call(5);
    }

    void Reload() {
        ++tally.reloads;
        Settle();
        host_.Unload();
        EXPECT_EQ(robust::UnloadLeftovers(host_), "") << "at a reload";
        // Load builds the host's side of the record again; the rest stays.
        ASSERT_TRUE(host_.Load());
        state_ = 1;  // a fresh module starts the random sequence again
    }

    HostRect SomeRect() {
        const Document& d = host_.GetDocument();
        switch (rng_.Int(0, 5)) {
            case 0: return {0, 0, d.height, d.width};
            case 1: {
                const int32_t top = rng_.Int(-5, d.height), left = rng_.Int(-5, d.width);
                return {top, left, top + rng_.Int(1, 20), left + rng_.Int(1, 25)};
            }
            case 2: return {rng_.Int(-3, 10), rng_.Int(-3, 10), rng_.Int(-3, 10), rng_.Int(-3, 10)};  // any order
            case 3: {
                const int32_t top = rng_.Int(0, 5), left = rng_.Int(0, 5);
                return {top, left, top + 1, left + 1};  // one pixel
            }
            case 4: return {rng_.Int(0, 3), rng_.Int(0, 3), rng_.Int(0, 3), rng_.Int(0, 3)};  // mostly empty
            default: {
                // Far from the document, within what both forms can name.
                const int32_t top = rng_.Int(-30000, 30000), left = rng_.Int(-30000, 30000);
                return {top, left, top + rng_.Int(1, 12), left + rng_.Int(1, 12)};
            }
        }
    }

    void Perturb() {
        RawRecord& f = host_.Filter();
        if (rng_.Chance(0.3)) {
            f.Put16(L::tileHeight, rng_.Chance(0.15) ? 0 : static_cast<int16_t>(rng_.Int(1, 512)));
            f.Put16(L::tileWidth, rng_.Chance(0.15) ? 0 : static_cast<int16_t>(rng_.Int(-3, 512)));
        }
        if (rng_.Chance(0.2)) requestDataPresent_ = !rng_.Chance(0.2);
        if (rng_.Chance(0.2)) cancelTestPresent_ = !rng_.Chance(0.2);
        host_.OfferHostFunctions(requestDataPresent_, cancelTestPresent_);
        host_.cancelAnswer = rng_.Chance(0.1) ? static_cast<uint8_t>(rng_.Int(1, 255)) : 0;
        if (rng_.Chance(0.3)) {
            const int16_t planes[] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 255, 1000, INT16_MIN};
            f.Put16(L::dataCase, static_cast<int16_t>(rng_.Int(-1, 4)));
            f.Put16(L::imagePlanes, rng_.Pick(planes));
            f.Put16(L::casePlanes, rng_.Pick(planes));
        }
        if (rng_.Chance(0.4)) {
            const HostRect r = SomeRect();
            f.PutRect16(L::filterRect, r);
            host_.Wide().PutRect32(L::wideFilterRect, r);
        }
        if (rng_.Chance(0.2)) {
            const int kind = rng_.Int(0, 2);
            host_.AttachWideBlock(kind != 0);
            host_.Wide().Put32(L::wideUses32BitCoords, kind == 2 ? 1 : 0);
        }
        host_.overrideDelivered = rng_.Chance(0.2);
        if (host_.overrideDelivered) host_.deliveredRect = SomeRect();
        host_.rowPadding = rng_.Chance(0.3) ? rng_.Int(1, 9) : 0;
        host_.layoutRowStride.reset();
        if (rng_.Chance(0.2)) {
            const int32_t strides[] = {INT32_MIN, -7, -1, 0, 1, 2, 5, 13, 64, 200};
            host_.layoutRowStride = rng_.Pick(strides);
        }
        host_.reportNoPixels = rng_.Chance(0.03);
        host_.requestDataCode = 0;
        if (rng_.Chance(0.1)) {
            const int16_t codes[] = {-108, -1, 1, 7, -30100, -128, INT16_MAX, INT16_MIN};
            host_.requestDataCode = rng_.Pick(codes);
        }
        if (rng_.Chance(0.05)) {
            const int32_t codes[] = {-1, 1, -108, 0x5061726D, INT32_MIN};
            host_.refusedServices[accessName] = rng_.Pick(codes);
        } else if (rng_.Chance(0.3)) {
            host_.refusedServices.clear();
        }
        f.PutPtr(L::basicServices, rng_.Chance(0.04) ? nullptr : host_.BasicServicesTable());
        host_.passNullRecord = rng_.Chance(0.02);
        host_.passNullResultCell = rng_.Chance(0.02);
    }

    int32_t SomeSelector() {
        const int32_t selectors[] = {1, 2, 3, 3, 3, 3, 4, 5, 6, 7, -1, 255, INT16_MAX, INT16_MIN, 0x10003, 0x7FFF0002};
        return rng_.Pick(selectors);
    }

    void OneCall() {
        const int32_t selectorWord = SomeSelector();
        const int16_t selector = static_cast<int16_t>(selectorWord);
        SCOPED_TRACE("selector " + std::to_string(selectorWord));
        RawRecord& f = host_.Filter();
        const robust::RecordSnapshot before(host_);
        const HostRect requestBefore = OutRectOf(host_);
        const int requests = host_.requestDataCalls, cancels = host_.cancelTestCalls;
        const bool wideAttached = f.GetPtr(L::wideCoordBlock) != nullptr;

        // What the dispatcher does before the handler: a missing record is
        // refused, and the access service, unless held, is acquired to look
        // up the module instance; a failure there is contained.
        int16_t expected = StandInHost::untouchedCell;
        bool handlerRuns = false;
        if (host_.passNullRecord) {
            expected = -30100;
        } else if (!AccessHeld(host_) && !f.GetPtr(L::basicServices)) {
            expected = -30100;
        } else if (!AccessHeld(host_) && host_.refusedServices.count(accessName)) {
            expected = CodeFor(host_.refusedServices[accessName]);
        } else {
            handlerRuns = true;
            if (selector < 1 || selector > 5) expected = -30100;
        }

        if (std::getenv("OMBREL_SEQUENCE_TRACE")) {
            const HostRect r = f.GetRect16(L::filterRect), w = host_.Wide().GetRect32(L::wideFilterRect);
            std::fprintf(stderr,
                         "  selector %d, tiles %d/%d, planes %d/%d case %d, rect16 %d %d %d %d, rect32 %d %d %d %d "
                         "wide %d, delivered %d (%d %d %d %d), stride %d, padding %d, code %d\n",
                         selectorWord, f.Get16(L::tileHeight), f.Get16(L::tileWidth), f.Get16(L::imagePlanes),
                         f.Get16(L::casePlanes), f.Get16(L::dataCase), r.top, r.left, r.bottom, r.right, w.top, w.left,
                         w.bottom, w.right, wideAttached, host_.overrideDelivered, host_.deliveredRect.top,
                         host_.deliveredRect.left, host_.deliveredRect.bottom, host_.deliveredRect.right,
                         host_.layoutRowStride.value_or(-99999), host_.rowPadding, host_.requestDataCode);
        }
        ++tally.calls;
        if (!handlerRuns) ++tally.contained;
        if (handlerRuns && selector == 3) ++tally.starts;
        const int16_t cell = host_.Call(selectorWord);
        EXPECT_EQ(robust::UnexpectedRecordChanges(host_, before), "");
        if (!host_.passNullRecord && wideAttached) {
            EXPECT_EQ(host_.Wide().Get32(L::wideUses32BitCoords), 1) << "the block is marked at every filter call";
        }

        const bool requested = host_.requestDataCalls > requests;
        if (handlerRuns && selector == 3) expected = ExpectedStart(requested, cancels);
        else EXPECT_FALSE(requested) << "only Start requests pixels";
        if (handlerRuns && selector == 2) {
            EXPECT_EQ(f.Get32(L::prepareReplyA), 0);
            EXPECT_EQ(f.Get32(L::prepareReplyB), 0);
        }
        const bool emptied = (handlerRuns && selector == 4) || requested;
        if (emptied) EXPECT_EQ(OutRectOf(host_), (HostRect{0, 0, 0, 0}));
        else EXPECT_EQ(OutRectOf(host_), requestBefore);
        if (!host_.passNullResultCell) {
            EXPECT_EQ(cell, expected);
        }
    }

    // The filter run's outcome, from what the host saw it do.
    int16_t ExpectedStart(bool requested, int cancelsBefore) {
        RawRecord& f = host_.Filter();
        if (f.Get16(L::tileHeight) == 0 || f.Get16(L::tileWidth) == 0 || !f.GetPtr(L::requestData)) {
            EXPECT_FALSE(requested);
            return -30100;
        }
        const int32_t planes = f.Get16(L::dataCase) > 2 ? f.Get16(L::casePlanes) : f.Get16(L::imagePlanes);
        if (planes <= 0) {
            EXPECT_FALSE(requested);
            return StandInHost::untouchedCell;
        }
        EXPECT_TRUE(requested) << "with tiles, requestData and planes, Start requests the area";
        if (!requested) return 0;
        ++tally.requested;
        EXPECT_EQ(host_.requestedFirstPlane, 0);
        EXPECT_EQ(host_.requestedLastPlane, planes - 1);
        if (host_.lastDeliveryCode != 0) {
            ++tally.refusedDeliveries;
            EXPECT_EQ(host_.cancelTestCalls, cancelsBefore);
            return host_.lastDeliveryCode;
        }

        const DeliveredArea& d = host_.Delivered();
        const int32_t stride = f.Get32(L::outRowStride);
        const bool renders = d.rect.bottom > d.rect.top && d.rect.right > d.rect.left && stride > 0 &&
                             f.GetPtr(L::outPixels) != nullptr;
        EXPECT_EQ(robust::DeliveryDamage(host_, renders), "");
        if (!renders) {
            EXPECT_EQ(host_.cancelTestCalls, cancelsBefore);
            return 0;
        }
        // The reference engine continues the module's random sequence.
        std::vector<uint8_t> reference = d.storageAsDelivered;
        uint8_t* pixels = reference.data() + DeliveredArea::guardSize;
        std::vector<uint8_t> working(pixels, pixels + d.Size());
        SetDropRandomState(state_);
        ScatterDropsDirect(pixels, Rect32{d.rect.top, d.rect.left, d.rect.bottom, d.rect.right}, stride,
                           working.data(), DropSettings{planes, static_cast<int32_t>(d.Size()) - 1, 40, 20});
        state_ = DropRandomState();
        ++tally.rendered;
        EXPECT_TRUE(d.storage == reference) << "the rendering differs from the reference engine's";

        const bool cancelAsked = f.GetPtr(L::cancelTest) != nullptr;
        EXPECT_EQ(host_.cancelTestCalls, cancelsBefore + (cancelAsked ? 1 : 0));
        if (cancelAsked && host_.cancelAnswer != 0) {
            ++tally.cancelled;
            return -128;
        }
        return 0;
    }

    Random rng_;
    StandInHost host_;
    uint32_t state_ = 1;
    bool requestDataPresent_ = true, cancelTestPresent_ = true;
};

}  // namespace

TEST(RandomSequences, SurviveAndMatchTheModel) {
    uint32_t seed = firstSeed;
    int count = sequences;
    if (const char* one = std::getenv("OMBREL_SEQUENCE_SEED")) {
        seed = static_cast<uint32_t>(std::strtoul(one, nullptr, 10));
        count = 1;
    }
    for (int i = 0; i < count; ++i, ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (OMBREL_SEQUENCE_SEED=" + std::to_string(seed) +
                     " runs it alone)");
        // A crash gives no failure message: OMBREL_SEQUENCE_TRACE names each
        // seed before it runs.
        if (std::getenv("OMBREL_SEQUENCE_TRACE")) std::fprintf(stderr, "seed %u\n", seed);
        Sequence sequence(seed);
        sequence.Run();
        if (HasFailure()) {
            std::printf("random sequence failed: seed %u\n", seed);
            break;
        }
    }
    std::printf("%d random sequences from seed %u: %d calls (%d contained failures), %d reloads, %d Start runs, "
                "%d requested pixels, %d refused by the host, %d rendered, %d cancelled\n",
                count, seed - count, tally.calls, tally.contained, tally.reloads, tally.starts, tally.requested,
                tally.refusedDeliveries, tally.rendered, tally.cancelled);
    if (count != sequences || HasFailure()) return;
    // Every outcome the model predicts came up often enough to be tested.
    // The chances in Perturb and SomeSelector give about 5 % contained
    // calls, 0.4 reloads a sequence, Start at 30 % of the calls, pixels
    // requested by half the Start runs, 9 % of the requests refused, 8 % of
    // the renderings cancelled: the floors are near half of that.
    EXPECT_GE(tally.contained * 40, tally.calls) << "contained failures";
    EXPECT_GE(tally.reloads * 4, count) << "reloads";
    EXPECT_GE(tally.starts * 8, tally.calls) << "Start runs";
    EXPECT_GE(tally.requested * 4, tally.starts) << "requested pixels";
    EXPECT_GE(tally.refusedDeliveries * 20, tally.requested) << "deliveries refused by the host";
    EXPECT_GE(tally.rendered * 3, tally.requested) << "rendered runs";
    EXPECT_GE(tally.cancelled * 25, tally.rendered) << "cancelled runs";
}
