// The run linked in-process, where the dialog's answer can be scripted: what
// each answer does to the run and to the stored parameters, the run without
// a dialog, and the module values the engine is given.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/PackedParameters.h"
#include "dialogs/ParametersDialog.h"
#include "host/ServiceSlots.h"
#include "plugin/CallSetup.h"
#include "effect/DirectDrops.h"
#include "plugin/FilterRun.h"
#include "plugin/ModuleState.h"
#include "tests/robust/HostChecks.h"
#include "testhost/StandInHost.h"

using namespace testhost;
namespace L = testhost::layout;

namespace {

// Kept at file scope because the prompt is called through a plain function pointer and cannot
// reach the fixture. SetUp clears the list of prompts but not the answer, so a test sets the
// answer before it starts a run with the dialog.
int32_t scriptedAnswer = -1;
std::vector<int32_t> promptsSeen;

int32_t ScriptedPrompt(HINSTANCE, int32_t packed) {
    promptsSeen.push_back(packed);
    return scriptedAnswer;
}

// The amount goes into the low 16 bits and the size into the high 16: Pack(70, 12) is 12 * 65536 +
// 70 = 786502.
constexpr auto Pack = &PackDropParameters;

// Serves one Start call the way the dispatcher does, with the run linked in.
class InProcessRun : public ::testing::Test {
protected:
    // The stored amount and size are globals that outlive a run, so they are put back to 40 and 20
    // here. DialogAnswers also calls this between its cases.
    void SetUp() override {
        host.PrepareRecords();
        host.SetDocument(Document::Pattern(40, 30, 3));
        askDropParameters = &ScriptedPrompt;
        promptsSeen.clear();
        dropAmount = 40;
        dropSize = 20;
    }
    void TearDown() override {
        // Puts the real dialog back, so that neither the scripted prompt nor a throwing one stays
        // installed for later tests.
        askDropParameters = &ShowParametersDialog;
        ReleaseAllServices();  // while the host that handed them is alive
        basicServices = nullptr;
    }

    // Runs one Start call and returns what is left in the result cell: untouchedCell means that
    // the run reported nothing. The output rectangle is preset to a non-empty value, so finding it
    // empty afterwards proves that the run withdrew it.
    int16_t Start(bool withDialog) {
        host.Filter().PutRect16(L::outRect, {1, 2, 3, 4});
        host.requestDataCalls = host.cancelTestCalls = 0;
        cell = StandInHost::untouchedCell;
        resultCell = &cell;
        TakeFilterCall(reinterpret_cast<HostFilterBlock*>(host.Filter().Data()));
        // The scripted answer stands in for the dialog, which needs no module.
        dialogInstance = withDialog ? GetModuleHandleA(nullptr) : nullptr;
        // The reference rendering assumes the first run after a load; without this reset, a second
        // run in the same process would draw different drops.
        SetDropRandomState(1);  // as on a fresh load
        RunStart();
        return cell;
    }

    StandInHost host;
    int16_t cell = 0;
};

}  // namespace

TEST_F(InProcessRun, DialogAnswers) {
    struct Case {
        const char* name;
        int32_t answer;
        bool renders;
        int32_t storedAmount, storedSize;  // what the next dialog shows
    };
    // A pair renders when both values lie in 1 to 100. A refused pair is stored all the same,
    // while a negative answer counts as cancelled and stores nothing: Pack(5, 32768) is
    // 0x80000005, whose sign bit is set, so 40 and 20 remain.
    const Case cases[] = {
        {"cancelled", -1, false, 40, 20},
        {"any negative value", static_cast<int32_t>(0x80000000u), false, 40, 20},
        {"amount 0", Pack(0, 20), false, 0, 20},
        {"size 0", Pack(20, 0), false, 20, 0},
        {"amount 101", Pack(101, 20), false, 101, 20},
        {"size 101", Pack(20, 101), false, 20, 101},
        {"amount 65535: the low half unsigned", Pack(65535, 20), false, 65535, 20},
        {"size 32768: the high half unsigned, the value negative", Pack(5, 32768), false, 40, 20},
        {"100 and 100", Pack(100, 100), true, 100, 100},
        {"1 and 1", Pack(1, 1), true, 1, 1},
        {"70 and 12", Pack(70, 12), true, 70, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Googletest calls this once per test, not once per case; without the extra call the
        // prompt checked below would show the previous case's pair.
        SetUp();
        scriptedAnswer = c.answer;
        const int16_t result = Start(true);
        ASSERT_EQ(promptsSeen, std::vector<int32_t>{Pack(40, 20)});
        EXPECT_EQ(result, c.renders ? 0 : StandInHost::untouchedCell);
        EXPECT_EQ(host.Filter().GetRect16(L::outRect), (HostRect{0, 0, 0, 0}));
        EXPECT_EQ(host.requestDataCalls, c.renders ? 1 : 0);
        EXPECT_EQ(dropAmount, c.storedAmount);
        EXPECT_EQ(dropSize, c.storedSize);
        if (c.renders) {
            EXPECT_EQ(host.Delivered().storage, robust::ReferenceRendering(host, c.storedAmount, c.storedSize));
        }

        // The next Start shows what this one stored, refused or not.
        scriptedAnswer = -1;
        // Cancelling this second run leaves the stored pair alone, so the prompt reveals just what
        // the first run stored.
        Start(true);
        EXPECT_EQ(promptsSeen.back(), Pack(c.storedAmount, c.storedSize));
    }
}

TEST_F(InProcessRun, WithoutADialogAStoredRefusedPairRendersNothing) {
    struct Case {
        int32_t amount, size;
        bool renders;
    };
    // The limits apply to the stored pair as well, not just to a dialog's answer, and a refused
    // pair stays stored as it is.
    const Case cases[] = {{0, 20, false}, {40, 0, false}, {101, 20, false}, {40, 101, false},
                          {65535, 65535, false}, {40, 20, true}, {100, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << "/" << c.size);
        dropAmount = c.amount;
        dropSize = c.size;
        const int16_t result = Start(false);
        EXPECT_TRUE(promptsSeen.empty()) << "no dialog without the module's instance";
        EXPECT_EQ(result, c.renders ? 0 : StandInHost::untouchedCell);
        EXPECT_EQ(host.requestDataCalls, c.renders ? 1 : 0);
        EXPECT_EQ(host.Filter().GetRect16(L::outRect), (HostRect{0, 0, 0, 0}));
        EXPECT_EQ(dropAmount, c.amount);
        EXPECT_EQ(dropSize, c.size);
    }
}

TEST_F(InProcessRun, ModuleValuesForTheEngine) {
    struct Case {
        const char* name;
        int32_t width, height, docPlanes, padding;
        int16_t dataCase, imagePlanes, casePlanes;
        int32_t planeCount, lastSampleIndex;
    };
    // The last index is rows times stride, less one. 100 pixels of 3 planes give a stride of 300,
    // and so do 98 pixels with 6 bytes of padding (294 + 6), hence 2999 for both: padding counts
    // as part of the buffer.
    const Case cases[] = {
        {"10 rows at stride 300", 100, 10, 3, 0, 1, 3, 3, 3, 2999},
        {"10 rows at stride 300 with padding", 98, 10, 3, 6, 1, 3, 3, 3, 2999},
        {"dataCase 3 takes casePlanes", 40, 30, 4, 0, 3, 3, 4, 4, 30 * 160 - 1},
        {"dataCase 2 takes imagePlanes", 40, 30, 4, 0, 2, 3, 4, 3, 30 * 120 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.SetDocument(Document::Pattern(c.width, c.height, c.docPlanes));
        // Set in each case, even to 0, because the host is shared by the whole loop and would keep
        // the padding of the case before.
        host.rowPadding = c.padding;
        host.Filter().Put16(L::dataCase, c.dataCase);
        host.Filter().Put16(L::imagePlanes, c.imagePlanes);
        host.Filter().Put16(L::casePlanes, c.casePlanes);
        ASSERT_EQ(Start(false), 0);
        EXPECT_EQ(planeCount, c.planeCount);
        EXPECT_EQ(lastSampleIndex, c.lastSampleIndex);
        // Planes are numbered from 0, so a request for 4 planes runs from 0 to 3.
        EXPECT_EQ(host.Filter().Get16(L::outLastPlane), c.planeCount - 1);
        EXPECT_EQ(host.Filter().Get16(L::outFirstPlane), 0);
    }
}

TEST_F(InProcessRun, AFailureInTheDialogStillWithdrawsTheRequest) {
    // The cast matters: a handler for int16_t does not catch a thrown int.
    askDropParameters = [](HINSTANCE, int32_t) -> int32_t { throw static_cast<int16_t>(-108); };
    bool thrown = false;
    try {
        Start(true);
    } catch (int16_t code) {
        thrown = code == -108;  // the dispatcher's barrier turns it into the result
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(host.Filter().GetRect16(L::outRect), (HostRect{0, 0, 0, 0}));
    EXPECT_EQ(host.requestDataCalls, 0);
}
