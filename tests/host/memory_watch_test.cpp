// The tracker's table and messages, in-process, on blocks from the stand-in
// host's basic table (or from a small table of the test's own where the host
// must answer oddly).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/MemoryWatch.h"
#include "testhost/StandInHost.h"

using testhost::StandInHost;
using Messages = std::vector<std::string>;

namespace {

// The tracker reports through a plain function pointer that carries no context, so the captured
// text has to live in a global. The fixture empties it before each test.
Messages messages;
void WINAPI CaptureMessage(LPCSTR text) { messages.emplace_back(text); }

// Every test gets its own host and its own tracker, apart from the module's static one, so counts
// and table positions start from zero.
class Tracker : public ::testing::Test {
protected:
    void SetUp() override { messages.clear(); }

    HostBasicServices* Services() { return static_cast<HostBasicServices*>(host.BasicServicesTable()); }
    uint8_t* Allocate(uint32_t n) { return static_cast<uint8_t*>(watch.Allocate(n, Services())); }
    void Release(void* p) { watch.Release(p, Services()); }
    // The host block behind a user pointer, as the host handed it out.
    bool HostHolds(const void* base) const { return host.liveBlocks.count(const_cast<void*>(base)) != 0; }

    StandInHost host;
    MemoryWatch watch{&CaptureMessage};
};

// 0x41 is the byte the tracker fills guards with, and also the caller's part of a new block.
bool AllGuardBytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0x41) return false;
    return true;
}

// The 16-bit code an allocation threw; fails the test for any other outcome.
int16_t ThrownCode(MemoryWatch& watch, uint32_t n, HostBasicServices* services) {
    // Handlers match the exact integer type: a thrown int would not be converted to int16_t but
    // would land in the catch-all. The test thus fixes the type of the code as well as its value.
    // The 0 returned on the other paths goes with a recorded failure.
    try {
        watch.Allocate(n, services);
    } catch (int16_t code) {
        return code;
    } catch (...) {
        ADD_FAILURE() << "threw something other than a 16-bit code";
        return 0;
    }
    ADD_FAILURE() << "did not throw";
    return 0;
}

// A basic table whose block allocator answers as the test says.
struct OddHost {
    // The answers are static because the table takes plain function pointers, which cannot reach
    // an OddHost object.
    static inline int32_t allocCode = 0;
    static inline bool handBlock = true;
    static inline std::vector<uint32_t> sizesAsked;
    static inline uint8_t block[64];
    // The size is noted before the answer is chosen, so refused requests show up too, and an empty
    // list proves that the host was never called. Without a block to hand out, *out is left
    // untouched even when the code is 0.
    static int32_t Alloc(uint32_t size, void** out) {
        sizesAsked.push_back(size);
        if (allocCode == 0 && handBlock) *out = block;
        return allocCode;
    }
    static int32_t Free(void*) { return 0; }
    HostBasicServices table{nullptr, nullptr, nullptr, &Alloc, &Free};
    // The statics outlive each test, so construction resets them. A test must therefore set its
    // odd answers after creating its OddHost.
    OddHost() {
        allocCode = 0;
        handBlock = true;
        sizesAsked.clear();
        std::memset(block, 0, sizeof block);
    }
};

}  // namespace

// Four guard bytes lie on each side of the caller's memory: 4 + 0 + 4 = 8. With nothing in
// between, the two guards touch, and the user pointer, base + 4, is already the start of the rear
// one.
TEST_F(Tracker, AZeroByteRequestTakesAnEightByteBlockOfGuards) {
    uint8_t* user = Allocate(0);
    ASSERT_EQ(host.allocSizes, std::vector<uint32_t>{8});
    ASSERT_EQ(host.liveBlocks.size(), 1u);
    uint8_t* base = static_cast<uint8_t*>(host.liveBlocks.begin()->first);
    EXPECT_EQ(user, base + 4);
    EXPECT_TRUE(AllGuardBytes(base, 8));
    // Recorded sizes are those of the whole host block, guards included, not what the caller asked
    // for.
    EXPECT_EQ(watch.FindSize(user), 8u);

    Release(user);
    EXPECT_EQ(messages, Messages{});
    EXPECT_TRUE(host.liveBlocks.empty());
    EXPECT_EQ(host.unknownFrees, 0);
}

TEST_F(Tracker, ARequestOf256BytesAsksFor264AndRecordsThem) {
    uint8_t* user = Allocate(256);
    EXPECT_EQ(host.allocSizes, std::vector<uint32_t>{264});
    EXPECT_EQ(watch.trackedCount, 1);
    EXPECT_EQ(watch.trackedPointers[0], user);
    EXPECT_EQ(watch.trackedSizes[0], 264u);
    EXPECT_TRUE(AllGuardBytes(user - 4, 264));  // new memory never reads as zero
    std::memset(user, 0, 256);                  // the caller's whole range is its own
    Release(user);
    EXPECT_EQ(messages, Messages{});
    EXPECT_EQ(watch.trackedCount, 0);
    EXPECT_TRUE(host.liveBlocks.empty());
}

// The sizes on record are 9, 10 and 11, each request plus 8. Taking out the middle entry moves the
// third down to index 1, and the place it leaves is cleared, so no stale pointer stays behind the
// count.
TEST_F(Tracker, RemovalKeepsTheOrderOfTheOthers) {
    uint8_t* a = Allocate(1);
    uint8_t* b = Allocate(2);
    uint8_t* c = Allocate(3);
    Release(b);
    EXPECT_EQ(watch.trackedCount, 2);
    EXPECT_EQ(watch.trackedPointers[0], a);
    EXPECT_EQ(watch.trackedSizes[0], 9u);
    EXPECT_EQ(watch.trackedPointers[1], c);
    EXPECT_EQ(watch.trackedSizes[1], 11u);
    EXPECT_EQ(watch.trackedPointers[2], nullptr);
    EXPECT_EQ(watch.trackedSizes[2], 0u);
    EXPECT_EQ(messages, Messages{});
    Release(a);
    Release(c);
    EXPECT_TRUE(host.liveBlocks.empty());
}

TEST_F(Tracker, TheFiveHundredAndFirstBlockIsHandedOutUnrecorded) {
    std::vector<uint8_t*> recorded;
    // 500 entries fill the table exactly; the next allocation still succeeds but gets no entry.
    for (int i = 0; i < 500; ++i) recorded.push_back(Allocate(4));
    ASSERT_EQ(messages, Messages{});
    ASSERT_EQ(watch.trackedCount, 500);

    uint8_t* extra = Allocate(16);
    EXPECT_EQ(messages, Messages{"MW:MEMCHECK FULL!\n"});
    ASSERT_NE(extra, nullptr);
    std::memset(extra, 0x5C, 16);
    EXPECT_EQ(watch.trackedCount, 500);

    messages.clear();
    const size_t liveBefore = host.liveBlocks.size();
    // With no entry there is no size, and without a size the rear guard cannot be located. The
    // release therefore reports both the missing size and the missing entry.
    Release(extra);
    EXPECT_EQ(messages, (Messages{"MW:NO SIZE!\n", "MW:NOT FOUND!\n"}));
    EXPECT_EQ(host.liveBlocks.size(), liveBefore - 1);  // given back all the same
    EXPECT_FALSE(HostHolds(extra - 4));

    // Removing from a full table: one from the middle, then the last entry.
    messages.clear();
    Release(recorded[250]);
    // The vector mirrors the table: erasing the same positions gives the order the remaining 498
    // entries must have.
    recorded.erase(recorded.begin() + 250);
    Release(recorded.back());
    recorded.pop_back();
    EXPECT_EQ(messages, Messages{});
    ASSERT_EQ(watch.trackedCount, 498);
    for (int i = 0; i < 498; ++i) ASSERT_EQ(watch.trackedPointers[i], recorded[i]) << i;
    EXPECT_EQ(watch.trackedPointers[498], nullptr);
    EXPECT_EQ(watch.trackedPointers[499], nullptr);
    EXPECT_EQ(watch.trackedSizes[499], 0u);
    for (uint8_t* p : recorded) Release(p);
    EXPECT_EQ(watch.trackedCount, 0);
    EXPECT_TRUE(host.liveBlocks.empty());
}

// Guard damage is reported front first, then rear, and neither keeps the block from leaving the
// table or going back to the host.
TEST_F(Tracker, ReleaseReportsInItsOrderAndFreesTheBlockWhateverItFinds) {
    struct Case {
        const char* name;
        uint32_t size;
        int frontByte;   // index from the base to damage, or -1
        int rearOffset;  // index past the caller's memory to damage, or -1
        Messages expected;
    };
    const Case cases[] = {
        {"one byte past the end", 10, -1, 0, {"MW:BAD SIGNATURE AT END!\n"}},
        {"last byte of the rear guard", 10, -1, 3, {"MW:BAD SIGNATURE AT END!\n"}},
        {"first byte of the front guard", 10, 0, -1, {"MW:BAD SIGNATURE AT BEGINNING!\n"}},
        {"byte before the caller's memory", 0, 3, -1, {"MW:BAD SIGNATURE AT BEGINNING!\n"}},
        {"both guards", 1, 2, 1, {"MW:BAD SIGNATURE AT BEGINNING!\n", "MW:BAD SIGNATURE AT END!\n"}},
        {"the caller's memory only", 8, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        uint8_t* keep = Allocate(1);  // the entry behind must survive the removal
        uint8_t* user = Allocate(c.size);
        // Overwriting everything the caller owns must stay silent, so the messages expected below
        // come only from the guard bytes damaged next.
        std::memset(user, 0, c.size);
        // Index 0 from the base is user[-4] and index 3 is user[-1], the byte just before the
        // caller's memory.
        if (c.frontByte >= 0) user[c.frontByte - 4] = 0;
        // For a size of 10 the rear guard is user[10] to user[13]; offset 3 hits its last byte.
        if (c.rearOffset >= 0) user[c.size + c.rearOffset] = 0;
        Release(user);
        EXPECT_EQ(messages, c.expected);
        EXPECT_EQ(watch.trackedCount, 1);
        EXPECT_EQ(watch.trackedPointers[0], keep);
        EXPECT_FALSE(HostHolds(user - 4));
        Release(keep);
    }
    EXPECT_TRUE(host.liveBlocks.empty());
    EXPECT_EQ(host.unknownFrees, 0);
}

TEST_F(Tracker, APointerItNeverRecordedIsReportedAndStillGivenBack) {
    // Laid out like a tracked block with 4 bytes for the caller: guards at 0 to 3 and 8 to 11,
    // user pointer at 4. Only the table entry is lacking.
    uint8_t foreign[12];
    std::memset(foreign, 0x41, sizeof foreign);
    // Without services nothing is given back, so a block of the test's own is safe.
    watch.Release(foreign + 4, nullptr);
    // The second message depends on the table: "EMPTY" while it has no entries, "NOT FOUND" once
    // it has some, as after the allocation below.
    EXPECT_EQ(messages, (Messages{"MW:NO SIZE!\n", "MW:EMPTY!\n"}));

    messages.clear();
    uint8_t* recorded = Allocate(5);
    watch.Release(foreign + 4, nullptr);
    EXPECT_EQ(messages, (Messages{"MW:NO SIZE!\n", "MW:NOT FOUND!\n"}));
    EXPECT_EQ(watch.trackedCount, 1);

    messages.clear();
    // Byte 1 lies in the front guard, which is checked before the size is looked up, so its
    // message comes first.
    foreign[1] = 0;
    watch.Release(foreign + 4, nullptr);
    EXPECT_EQ(messages, (Messages{"MW:BAD SIGNATURE AT BEGINNING!\n", "MW:NO SIZE!\n", "MW:NOT FOUND!\n"}));

    messages.clear();
    host.freeCalls = 0;
    Release(recorded);
    EXPECT_EQ(messages, Messages{});
    EXPECT_EQ(host.freeCalls, 1);
}

// A null pointer has no guards to check and no entry to find. With services it still costs one
// host call; without them the count stays at 1.
TEST_F(Tracker, ReleasingNullPassesNullToTheHostSilently) {
    Release(nullptr);
    EXPECT_EQ(host.freeCalls, 1);
    EXPECT_EQ(host.nullFrees, 1);
    watch.Release(nullptr, nullptr);
    EXPECT_EQ(host.freeCalls, 1);
    EXPECT_EQ(messages, Messages{});
    EXPECT_EQ(watch.RemoveBlock(nullptr), nullptr);
}

TEST_F(Tracker, ABlockReleasedWithoutServicesIsBookedButNotGivenBack) {
    uint8_t* user = Allocate(7);
    watch.Release(user, nullptr);
    EXPECT_EQ(watch.trackedCount, 0);
    EXPECT_TRUE(HostHolds(user - 4));
    EXPECT_EQ(host.freeCalls, 0);
    // The tracker has already dropped its entry, so the test returns the block itself. The host
    // must be given the base, not the user pointer.
    Services()->FreeHostBlock(user - 4);
}

// AddBlock takes the base and the total size, guards included, and returns the user pointer, even
// for a base it already holds. RemoveBlock goes the other way, from user pointer to base.
TEST_F(Tracker, ABaseAlreadyRecordedIsNotRecordedTwice) {
    uint8_t block[16];
    void* first = watch.AddBlock(block, sizeof block);
    void* again = watch.AddBlock(block, sizeof block);
    EXPECT_EQ(first, block + 4);
    EXPECT_EQ(again, block + 4);
    EXPECT_EQ(messages, Messages{"MW:MEMCHECK AGAIN!\n"});
    EXPECT_EQ(watch.trackedCount, 1);
    EXPECT_EQ(watch.AddBlock(nullptr, 8), nullptr);
    EXPECT_EQ(watch.trackedCount, 1);
    EXPECT_EQ(watch.RemoveBlock(first), block);
}

TEST_F(Tracker, TheUnloadCheckReportsWhatIsLeftAndChangesNothing) {
    watch.CheckAtUnload();
    EXPECT_EQ(messages, Messages{});

    uint8_t* a = Allocate(3);
    uint8_t* b = Allocate(4);
    watch.CheckAtUnload();
    // One message for the count, then one for each entry left: two blocks make three messages.
    EXPECT_EQ(messages, (Messages{"MW:INDEX NOT ZERO!\n", "MW:MEMORY NOT ZERO!\n", "MW:MEMORY NOT ZERO!\n"}));
    EXPECT_EQ(watch.trackedCount, 2);
    EXPECT_EQ(host.liveBlocks.size(), 2u);

    messages.clear();
    // These releases stay silent only because the check left both entries in place.
    Release(a);
    Release(b);
    EXPECT_EQ(messages, Messages{});
    EXPECT_TRUE(host.liveBlocks.empty());
}

TEST_F(Tracker, ClearEmptiesTheTable) {
    // Eight bytes is the smallest block, all guards. The two bases are 16 apart so that they do
    // not overlap.
    watch.AddBlock(OddHost::block, 8);
    watch.AddBlock(OddHost::block + 16, 8);
    watch.Clear();
    EXPECT_EQ(watch.trackedCount, 0);
    for (int i = 0; i < MemoryWatch::capacity; ++i) {
        ASSERT_EQ(watch.trackedPointers[i], nullptr);
        ASSERT_EQ(watch.trackedSizes[i], 0u);
    }
    EXPECT_EQ(MemoryWatch::Overhead(), 8u);
}

TEST(TrackerFailures, AllocationFailuresAreThrownAs16BitCodes) {
    MemoryWatch watch{&CaptureMessage};
    OddHost odd;
    EXPECT_EQ(ThrownCode(watch, 16, nullptr), -50);
    EXPECT_TRUE(odd.sizesAsked.empty());

    // Any nonzero answer, positive ones included, becomes -108. The host's own code is not passed
    // on, unlike a refused service's.
    for (int32_t hostCode : {-108, -1, 1, 0x7FFFFFFF}) {
        SCOPED_TRACE(hostCode);
        OddHost::allocCode = hostCode;
        EXPECT_EQ(ThrownCode(watch, 16, &odd.table), -108);
    }
    EXPECT_EQ(watch.trackedCount, 0);
}

TEST(TrackerFailures, SuccessWithoutABlockGivesNullAndRecordsNothing) {
    MemoryWatch watch{&CaptureMessage};
    OddHost odd;
    OddHost::handBlock = false;
    EXPECT_EQ(watch.Allocate(16, &odd.table), nullptr);
    EXPECT_EQ(watch.trackedCount, 0);
    // 16 + 8 = 24: the host was asked, so the null result comes from its answer and not from an
    // early refusal.
    EXPECT_EQ(odd.sizesAsked, std::vector<uint32_t>{24});
}

// Adding the 8 guard bytes to 0xFFFFFFF8 would wrap to 0 and to 0xFFFFFFFF would give 7, so the
// host would supply a block far smaller than the caller expects.
TEST(TrackerFailures, RequestsThatWouldWrapThe32BitTotalAreRefusedWithoutAHostCall) {
    MemoryWatch watch{&CaptureMessage};
    OddHost odd;
    for (uint32_t n : {0xFFFFFFF8u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ThrownCode(watch, n, &odd.table), -108);
    }
    EXPECT_TRUE(odd.sizesAsked.empty());
    // The largest request that fits still reaches the host, which refuses it here.
    OddHost::allocCode = -108;
    EXPECT_EQ(ThrownCode(watch, 0xFFFFFFF7u, &odd.table), -108);
    // Both kinds of refusal throw -108, so only the recorded size, 0xFFFFFFF7 + 8 = 0xFFFFFFFF,
    // shows that this request got as far as the host.
    EXPECT_EQ(odd.sizesAsked, std::vector<uint32_t>{0xFFFFFFFFu});
    // Without services the no-services code comes first.
    EXPECT_EQ(ThrownCode(watch, 0xFFFFFFFFu, nullptr), -50);
}
