// The host services as the host sees them through Ombrel.dll: which services
// the module acquires and releases, and what a refusing host gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"
#include "testhost/StandInHost.h"

using namespace testhost;
using Calls = std::vector<ServiceCall>;

namespace {

// ServiceCall values compare by name and version, so a test naming this constant also pins version
// 3.
const ServiceCall accessService{"KX Access Suite", 3};

// The sixteen names stand in the order in which ProbeAccessSlot numbers the slots, 1 to 16.
// Refusals are keyed by name alone, so no versions are listed; a slot added to the module needs
// its name here, or the refuse-everything test would no longer refuse everything.
const char* const everyServiceName[] = {
    "3f6c2a1e-8b4d-4e7a-9c15-2d8e6b0a4f71",    "a91d5e47-0c3b-4f28-b6e9-57d10c8a2e34",
    "6be04f83-d2a9-4c1e-8f57-e3b9a06d1c28",    "d4a87c19-5f6e-4b03-a2d8-91c4e7f3b560",
    "0e5b93d6-7a12-4c8f-b3e4-c6f28d19a7b5",    "Lumetra UIHooks Suite for Plug-ins",
    "Lumetra Handle Suite for Plug-ins",       "CV ZString Suite",
    "KX Access Suite",                         "Lumetra GetFileList Suite for Plug-ins",
    "Lumetra Buffer Suite for Plug-ins",       "Lumetra ChannelPorts Suite for Plug-ins",
    "KX Runtime Suite",                        "Lumetra Property Suite for Plug-ins",
    "Lumetra Alias Utility Suite",             "Lumetra Resource Suite for Plug-ins",
};

// Picks the tracker's lines out of all captured debug output. Searching backwards from position 0
// can only match at the very start, so text with "MW:" further in is not counted.
std::vector<std::string> TrackerMessages(const StandInHost& host) {
    std::vector<std::string> found;
    for (const std::string& s : host.debugOutput)
        if (s.rfind("MW:", 0) == 0) found.push_back(s);
    return found;
}

// Compares as multisets: the order of release is free, but a service acquired twice and released
// once makes the lists differ. The lists come in by value so that sorting leaves the host's own
// records in call order.
bool SameCalls(Calls a, Calls b) {
    auto order = [](const ServiceCall& x, const ServiceCall& y) {
        return x.name != y.name ? x.name < y.name : x.version < y.version;
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}

class HostServices : public ::testing::Test {
protected:
    // The fatal assertion keeps the test body from running when the module did not load. Each test
    // gets a fresh fixture and so a fresh host.
    void SetUp() override { ASSERT_TRUE(host.Load()) << "cannot load " << StandInHost::DefaultPluginPath(); }
    StandInHost host;
};

}  // namespace

TEST_F(HostServices, TheModuleCapturesItsDebugOutputThroughItsImport) {
    EXPECT_TRUE(host.debugOutputCaptured);
}

TEST_F(HostServices, TheAccessServiceIsAcquiredOnceAndReleasedOnceAtUnload) {
    // Selector 2 comes twice on purpose. Six calls give six uses of the service but a single
    // acquisition, so the module must hold on to it between calls.
    for (int32_t selector : {1, 2, 4, 5, 6, 2}) host.Call(selector);
    EXPECT_EQ(host.acquired, Calls{accessService});
    EXPECT_EQ(host.access.accessForPluginCalls, 6);
    EXPECT_TRUE(host.released.empty());

    // Emptied just before the unload, so that the log compared below holds only what the unload
    // itself caused.
    host.eventLog.clear();
    host.Unload();
    EXPECT_EQ(host.released, Calls{accessService});
    EXPECT_EQ(host.eventLog, std::vector<std::string>{"release KX Access Suite 3"});
}

TEST_F(HostServices, WithoutAPluginTokenNoServiceIsAskedForOrGivenBack) {
    // The token has to be zero before the first call, since a call made with a token would already
    // acquire the access service.
    host.Filter().Put32(layout::pluginToken, 0);
    for (int32_t selector : {1, 2, 3, 4, 5, 6}) {
        if (selector != 3) {
            host.Call(selector);
            continue;
        }
        // Without a token the module's own instance shows the parameters dialog.
        DialogAnswerer answer(AnswerParameters("40", "20"));
        EXPECT_EQ(host.Call(selector, 1), 0);
        // The answerer must be finished before its failures are read.
        answer.Join();
        EXPECT_TRUE(answer.Failures().empty());
    }
    host.Unload();
    EXPECT_TRUE(host.acquired.empty());
    EXPECT_TRUE(host.released.empty());
    EXPECT_EQ(host.access.accessForPluginCalls, 0);
    EXPECT_TRUE(TrackerMessages(host).empty());
}

// Codes that fit 16 bits arrive unchanged, and the others become -30100 instead of being cut down.
// Truncation would turn 32768 into -32768 and 0x12345678 into 22136, both of which look like
// genuine codes.
TEST_F(HostServices, ARefusedServiceReachesTheResultCellAndTheNextCallWorks) {
    struct Case {
        int32_t hostCode;
        int16_t cell;
    };
    const Case cases[] = {
        {-4321, -4321}, {-1, -1}, {-108, -108}, {32767, 32767}, {0x12345678, -30100}, {32768, -30100}, {-32769, -30100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostCode);
        // The list of requests outlives the reload at the end of each round, so without this the
        // counts of 4 and 5 below would hold for the first case only.
        host.acquired.clear();
        host.refusedServices[accessService.name] = c.hostCode;
        for (int32_t selector : {1, 2, 4, 5}) EXPECT_EQ(host.Call(selector, 777), c.cell) << selector;
        EXPECT_EQ(host.acquired.size(), 4u);  // asked again at every call

        host.refusedServices.clear();
        // A returned 777 only shows that the result was left alone. The 5 planted here must be 0
        // after selector 2, which proves that the handler did its work.
        host.Filter().Put32(layout::prepareReplyA, 5);
        EXPECT_EQ(host.Call(1, 777), 777);
        EXPECT_EQ(host.Call(2, 777), 777);
        EXPECT_EQ(host.Filter().Get32(layout::prepareReplyA), 0);  // the handler ran
        // Selector 6 answers -30100 even with the service available, so this code alone does not
        // point to a refusal.
        EXPECT_EQ(host.Call(6, 777), -30100);
        // Four refused requests and one granted: the calls after the first success ask for nothing
        // more.
        EXPECT_EQ(host.acquired.size(), 5u);
        // Keep the next case's refusal meaningful: give the service back.
        host.Unload();
        ASSERT_TRUE(host.Load());
    }
    EXPECT_TRUE(TrackerMessages(host).empty());
}

TEST_F(HostServices, AHostRefusingEveryServiceSurvivesAndIsServedOnceItStops) {
    for (const char* name : everyServiceName) host.refusedServices[name] = -2;
    // Selector 3 needs no dialog answerer here, because the refusal ends the call first.
    for (int32_t selector : {1, 2, 3, 4, 5}) EXPECT_EQ(host.Call(selector, 0), -2) << selector;
    // The about box looks its module up through the access service before
    // it shows anything: the refusal comes back as the host's code.
    const size_t askedBefore = host.acquired.size();
    EXPECT_EQ(host.Call(0, 55), -2);
    ASSERT_EQ(host.acquired.size(), askedBefore + 1);
    EXPECT_EQ(host.acquired.back(), accessService);

    host.refusedServices.clear();
    EXPECT_EQ(host.Call(1, 0), 0);
    EXPECT_EQ(host.Call(5, 99), 99);
    host.Unload();
    EXPECT_EQ(host.released, Calls{accessService});  // only the one acquisition that succeeded
    EXPECT_TRUE(host.liveBlocks.empty());
}

TEST_F(HostServices, AHostRefusingEveryAllocationSurvivesAndIsServedOnceItStops) {
    // No filter call takes a block of the host's (the run's working copy
    // comes from the C runtime): refusing every allocation changes no
    // call's result, and none is asked for.
    std::vector<int16_t> served;
    for (int32_t selector : {1, 2, 3, 4, 5}) served.push_back(host.Call(selector, 0));
    host.Unload();
    // The second round starts on a newly loaded module, so nothing kept from the first round can
    // hide a need for memory.
    ASSERT_TRUE(host.Load());
    host.refuseAllAllocations = true;
    for (size_t i = 0; i < served.size(); ++i) {
        // Results were stored from selector 1 upwards, so index 0 belongs to selector 1.
        const int32_t selector = static_cast<int32_t>(i) + 1;
        EXPECT_EQ(host.Call(selector, 0), served[i]) << selector;
    }
    EXPECT_EQ(host.allocCalls, 0);
    host.refuseAllAllocations = false;
    EXPECT_EQ(host.Call(1, 777), 777);
    host.Unload();
    EXPECT_TRUE(host.liveBlocks.empty());
    EXPECT_TRUE(TrackerMessages(host).empty());
}

TEST_F(HostServices, ANormalSessionLeavesNothingBehind) {
    host.AttachWideBlock(true);
    host.RunFilter();
    host.Call(1);
    host.Unload();
    // The streamed part is evaluated only when the expectation fails, and then the list has a
    // first element to show.
    EXPECT_TRUE(TrackerMessages(host).empty()) << TrackerMessages(host).front();
    EXPECT_TRUE(host.liveBlocks.empty());
    EXPECT_EQ(host.unknownFrees, 0);
    // Two empty lists would also count as the same calls, so the comparison below means something
    // only if a service was acquired.
    EXPECT_FALSE(host.acquired.empty());
    EXPECT_TRUE(SameCalls(host.acquired, host.released));
}
