// The service slot type and the sixteen slots' names, in-process against
// the stand-in host's basic table.
#include <gtest/gtest.h>

#include <cctype>
#include <new>
#include <string>
#include <vector>

#include "host/ServiceSlots.h"
#include "protocol/HostBasicServices.h"
#include "testhost/StandInHost.h"

using testhost::ServiceCall;
using testhost::StandInHost;
using Calls = std::vector<ServiceCall>;

namespace {

struct SomeService {
    void* entries[4];
};
SomeService someTable;

// Runs the slot code inside the test program, where basicServices is a global that SetUp points at
// this test's host. The sixteen module slots are globals too, so TearDown must leave them empty
// for the next test.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        host.OfferService("Some Suite", &someTable);
        basicServices = static_cast<HostBasicServices*>(host.BasicServicesTable());
    }
    void TearDown() override {
        // Must come before basicServices is cleared: without it a slot keeps its table, and the
        // next test would find a service acquired from a host that no longer exists.
        ReleaseAllServices();
        basicServices = nullptr;
    }
    StandInHost host;
};

// The unsigned 32-bit value that Access threw; fails the test otherwise.
template <typename Slot>
uint32_t ThrownCode(Slot& slot) {
    // Exception handlers do no integer conversion, so a code thrown as int32_t would end in the
    // catch-all and fail the test, even with the same bits.
    try {
        slot.Access();
    } catch (uint32_t code) {
        return code;
    } catch (...) {
        ADD_FAILURE() << "threw something other than an unsigned 32-bit code";
        return 0;
    }
    ADD_FAILURE() << "did not throw";
    return 0;
}

}  // namespace

TEST_F(Slots, TheFirstAccessAcquiresOnceAndLaterOnesReturnTheSameTable) {
    HostServiceSlot<SomeService> slot("Some Suite", 7);
    EXPECT_EQ(slot.serviceTable, nullptr);
    EXPECT_EQ(slot.lastError, 0u);
    EXPECT_TRUE(host.acquired.empty());  // construction asks for nothing

    EXPECT_EQ(slot.Access(), &someTable);
    EXPECT_EQ(slot.Access(), &someTable);
    EXPECT_EQ(slot.Access(), &someTable);
    // Three accesses, one request: the later two are answered from the stored table.
    EXPECT_EQ(host.acquired, (Calls{{"Some Suite", 7}}));
    EXPECT_EQ(slot.serviceTable, &someTable);
}

TEST_F(Slots, AccessBeforeAnyHostCallThrowsParmAndCallsNothing) {
    basicServices = nullptr;
    HostServiceSlot<SomeService> slot("Some Suite", 7);
    EXPECT_EQ(ThrownCode(slot), 0x5061726Du);
    EXPECT_EQ(slot.serviceTable, nullptr);
    // lastError holds only what the host answered, and here the host was never asked.
    EXPECT_EQ(slot.lastError, 0u);
    EXPECT_TRUE(host.acquired.empty());
}

TEST_F(Slots, ARefusalThrowsTheHostsCodeUnchangedAndTheNextAccessAsksAgain) {
    // Both signs and both ends of the range: -1 must arrive as 0xFFFFFFFF and INT32_MIN as
    // 0x80000000. The positive codes show that any non-zero answer is a failure, not just a
    // negative one.
    for (int32_t hostCode : {-1, -108, 1, 0x7FFFFFFF, INT32_MIN}) {
        SCOPED_TRACE(hostCode);
        host.acquired.clear();
        HostServiceSlot<SomeService> slot("Some Suite", 7);
        host.refusedServices["Some Suite"] = hostCode;
        EXPECT_EQ(ThrownCode(slot), static_cast<uint32_t>(hostCode));
        EXPECT_EQ(slot.lastError, static_cast<uint32_t>(hostCode));
        EXPECT_EQ(slot.serviceTable, nullptr);

        host.refusedServices.clear();
        EXPECT_EQ(slot.Access(), &someTable);
        EXPECT_EQ(slot.lastError, 0u);
        // The refused request is recorded as well, so two entries mean that the refusal was not
        // remembered and the second access asked afresh.
        EXPECT_EQ(host.acquired, (Calls{{"Some Suite", 7}, {"Some Suite", 7}}));
    }
}

TEST_F(Slots, SuccessWithoutATableIsAFailureAndTheNextAccessAsksAgain) {
    host.OfferService("Empty Suite", nullptr);
    HostServiceSlot<SomeService> slot("Empty Suite", 2);
    EXPECT_EQ(ThrownCode(slot), 0x5061726Du);
    // The host reported success, so lastError stays 0 although a code was thrown; the two values
    // are not interchangeable.
    EXPECT_EQ(slot.lastError, 0u);
    EXPECT_EQ(ThrownCode(slot), 0x5061726Du);
    EXPECT_EQ(host.acquired.size(), 2u);
    slot.Release();
    EXPECT_TRUE(host.released.empty());  // nothing held, nothing given back
}

TEST_F(Slots, ReleaseGivesTheServiceBackOnceAndAccessAcquiresAgain) {
    HostServiceSlot<SomeService> slot("Some Suite", 7);
    slot.Access();
    slot.Release();
    // The first release cleared the stored table, so this one finds nothing to give back.
    slot.Release();
    EXPECT_EQ(host.released, (Calls{{"Some Suite", 7}}));
    EXPECT_EQ(slot.serviceTable, nullptr);
    EXPECT_EQ(host.allocCalls + host.freeCalls, 0);

    EXPECT_EQ(slot.Access(), &someTable);
    EXPECT_EQ(host.acquired.size(), 2u);
    slot.Release();
    EXPECT_EQ(host.released.size(), 2u);
}

TEST_F(Slots, ReleaseWithoutBasicServicesKeepsTheTable) {
    HostServiceSlot<SomeService> slot("Some Suite", 7);
    slot.Access();
    basicServices = nullptr;
    slot.Release();
    // The table is kept, not dropped, so that the service can still be given back once basic
    // services return, as the second release shows.
    EXPECT_EQ(slot.serviceTable, &someTable);
    EXPECT_TRUE(host.released.empty());
    basicServices = static_cast<HostBasicServices*>(host.BasicServicesTable());
    slot.Release();
    EXPECT_EQ(host.released, (Calls{{"Some Suite", 7}}));
}

TEST_F(Slots, DestructionReleasesAnAcquiredSlotAndLeavesAnUnusedOneSilent) {
    {
        HostServiceSlot<SomeService> used("Some Suite", 7);
        // Destroyed first, as the later of the two, and without a host call because it was never
        // accessed.
        HostServiceSlot<SomeService> unused("Other Suite", 1);
        used.Access();
    }
    EXPECT_EQ(host.released, (Calls{{"Some Suite", 7}}));
    EXPECT_EQ(host.acquired, (Calls{{"Some Suite", 7}}));
}

TEST_F(Slots, ReleaseAllServicesTakesTheHandleSlotBeforeTheUiHooksSlot) {
    guidSlot1.Access(), guidSlot2.Access(), guidSlot3.Access(), guidSlot4.Access();
    guidSlot5.Access(), uiHooksSlot.Access(), handleSlot.Access(), zStringSlot.Access();
    accessSlot.Access(), fileListSlot.Access(), bufferSlot.Access(), channelPortsSlot.Access();
    runtimeSlot.Access(), propertySlot.Access(), aliasUtilitySlot.Access(), resourceSlot.Access();
    ASSERT_EQ(host.acquired.size(), 16u);

    ReleaseAllServices();
    // The order is fixed by ReleaseAllServices. It matches the access order above except that the
    // handle slot goes before the UI hooks slot.
    const Calls expected = {
        {guidSlot1.serviceName, 2},
        {guidSlot2.serviceName, 2},
        {guidSlot3.serviceName, 2},
        {guidSlot4.serviceName, 1},
        {guidSlot5.serviceName, 1},
        {"Lumetra Handle Suite for Plug-ins", 2},
        {"Lumetra UIHooks Suite for Plug-ins", 1},
        {"CV ZString Suite", 1},
        {"KX Access Suite", 3},
        {"Lumetra GetFileList Suite for Plug-ins", 4},
        {"Lumetra Buffer Suite for Plug-ins", 1},
        {"Lumetra ChannelPorts Suite for Plug-ins", 3},
        {"KX Runtime Suite", 5},
        {"Lumetra Property Suite for Plug-ins", 1},
        {"Lumetra Alias Utility Suite", 1},
        {"Lumetra Resource Suite for Plug-ins", 3},
    };
    EXPECT_EQ(host.released, expected);
    // Every slot is empty by now, so a second pass must add no releases.
    ReleaseAllServices();
    EXPECT_EQ(host.released.size(), 16u);
}

TEST(SlotNames, TheFiveIdentifiersAreDistinctLowerCaseGuids) {
    // Copied into std::string so that the comparisons below look at the characters, not at
    // addresses.
    const std::string ids[] = {guidSlot1.serviceName, guidSlot2.serviceName, guidSlot3.serviceName,
                               guidSlot4.serviceName, guidSlot5.serviceName};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        // 32 hex digits and 4 hyphens, in groups of 8-4-4-4-12. This has to hold before the fixed
        // hyphen positions mean anything.
        ASSERT_EQ(id.size(), 36u);
        for (size_t i = 0; i < id.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(id[i], '-');
            else
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(id[i])) << i;
        }
    }
    // Compares each of the ten pairs once.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j) EXPECT_NE(ids[i], ids[j]);
}
