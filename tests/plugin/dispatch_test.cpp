// The selector dispatch, seen from the host: what each selector does to the
// result cell and to the record, through the real DLL.
#include <gtest/gtest.h>

#include "testhost/StandInHost.h"

using namespace testhost;
namespace L = testhost::layout;

namespace {

// Googletest builds a new fixture object for each test, so each one gets its own host with the DLL
// loaded into it; if the load fails, the assertion in SetUp keeps the test body from running.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Load()) << "cannot load " << StandInHost::DefaultPluginPath(); }
    StandInHost host;
};

// Every byte of the record but the listed ranges is as it was.
void ExpectUnchangedExcept(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                           std::initializer_list<std::pair<size_t, size_t>> changed) {
    // A fatal assertion leaves just this helper, not the calling test, but it keeps the loop from
    // indexing past the end of a shorter copy.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        bool allowed = false;
        // Each pair is an offset and a length, end excluded: {L::prepareReplyA, 8} allows that
        // offset and the seven bytes after it. An empty list allows no change at all.
        for (auto [from, length] : changed) allowed |= i >= from && i < from + length;
        if (!allowed) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

}  // namespace

TEST_F(Dispatch, SelectorsOutsideTheTableAreRefusedAfterTheBlockIsMarked) {
    // Only the low 16 bits of the selector's argument slot count.
    for (int32_t selector : {6, -1, 7, 32767, -32768, 0x10006, 0x7FFF0006}) {
        SCOPED_TRACE(selector);
        host.AttachWideBlock(true);
        // Cleared in each round, so the 1 expected below must have been written by this very call.
        // 0x10006 and 0x7FFF0006 both carry 6 in their low 16 bits and are refused just as 6 is.
        host.Wide().Put32(L::wideUses32BitCoords, 0);
        EXPECT_EQ(host.Call(selector), -30100);
        EXPECT_EQ(host.Wide().Get32(L::wideUses32BitCoords), 1);
    }
}

// 0x10000 has zero in its low 16 bits, so it has to behave exactly as selector 0.
TEST_F(Dispatch, AboutLeavesTheResultCellAndTheHostFilterBlockAlone) {
    host.AttachWideBlock(true);
    const auto before = host.Filter().Bytes();
    const auto wideBefore = host.Wide().Bytes();
    for (int32_t selector : {0, 0x10000}) {
        EXPECT_EQ(host.Call(selector, 1234), 1234);
        EXPECT_EQ(host.Filter().Bytes(), before);
        EXPECT_EQ(host.Wide().Bytes(), wideBefore);  // not marked for the about call
    }
}

TEST_F(Dispatch, HandlersChangeOnlyWhatTheySay) {
    struct Case {
        const char* name;
        int32_t selector;
        bool withBlock;
        std::initializer_list<std::pair<size_t, size_t>> recordChanges;
        std::initializer_list<std::pair<size_t, size_t>> blockChanges;
    };
    // The lengths follow the field widths: a rectangle takes 8 bytes in the record (four 16-bit
    // values) and 16 in the wide block (four 32-bit values), and the two 32-bit replies to Prepare
    // share one range of 8.
    const Case cases[] = {
        {"Parameters", 1, false, {}, {}},
        {"Parameters, 32-bit", 1, true, {}, {{L::wideUses32BitCoords, 4}}},
        {"Prepare", 2, false, {{L::prepareReplyA, 8}}, {}},
        {"Prepare, 32-bit", 2, true, {{L::prepareReplyA, 8}}, {{L::wideUses32BitCoords, 4}}},
        {"Continue", 4, false, {{L::outRect, 8}}, {}},
        {"Continue, 32-bit", 4, true, {}, {{L::wideUses32BitCoords, 4}, {L::wideOutRect, 16}}},
        {"Finish", 5, false, {}, {}},
        {"Finish, 32-bit", 5, true, {}, {{L::wideUses32BitCoords, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.AttachWideBlock(c.withBlock);
        host.Wide().Put32(L::wideUses32BitCoords, 0);
        // The fields a handler may clear start out non-zero, otherwise a missing write of zeros
        // would go unnoticed.
        host.Filter().Put32(L::prepareReplyA, 0x11111111);
        host.Filter().Put32(L::prepareReplyB, -2);
        host.Filter().PutRect16(L::outRect, {1, 2, 3, 4});
        host.Wide().PutRect32(L::wideOutRect, {100000, 2, 300000, 4});
        const auto before = host.Filter().Bytes();
        const auto wideBefore = host.Wide().Bytes();

        EXPECT_EQ(host.Call(c.selector, 777), 777);

        ExpectUnchangedExcept(before, host.Filter().Bytes(), c.recordChanges);
        ExpectUnchangedExcept(wideBefore, host.Wide().Bytes(), c.blockChanges);
        if (c.selector == 2) {
            EXPECT_EQ(host.Filter().Get32(L::prepareReplyA), 0);
            EXPECT_EQ(host.Filter().Get32(L::prepareReplyB), 0);
        }
        if (c.selector == 4) {
            const HostRect empty{0, 0, 0, 0};
            // Continue empties the rectangle in the coordinates in use; the other one must keep
            // its preset value, which the byte comparison above has checked.
            EXPECT_EQ(c.withBlock ? host.Wide().GetRect32(L::wideOutRect) : host.Filter().GetRect16(L::outRect), empty);
        }
    }
}

TEST_F(Dispatch, ANullRecordIsRefusedWithoutCrashingTheHost) {
    host.passNullRecord = true;
    EXPECT_EQ(host.Call(3), -30100);
    // The about call gets by without a record, so a null one does not turn into an error.
    EXPECT_EQ(host.Call(0, 99), 99);
    host.passNullRecord = false;
    host.passNullResultCell = true;
    host.Call(6);  // nowhere to report; must simply return
    host.passNullResultCell = false;
    EXPECT_EQ(host.Call(6), -30100);
}

TEST(PluginLoading, TheEntryPointIsFoundByItsExportedName) {
    StandInHost host;
    ASSERT_TRUE(host.Load());
    EXPECT_NE(GetProcAddress(host.Module(), "PluginMain"), nullptr);
    EXPECT_NE(GetProcAddress(host.Module(), "_GenericProc@16"), nullptr);
    EXPECT_NE(GetProcAddress(host.Module(), "_SetupDlgProc@16"), nullptr);
    // Export names are matched by case, so the lower-case spelling must fail to load.
    EXPECT_FALSE(host.Load(StandInHost::DefaultPluginPath(), "pluginmain"));
}
