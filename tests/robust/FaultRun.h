#pragma once
// One whole filter sequence (Parameters, Prepare, Start, Continue, Finish) on
// a freshly loaded module against a host arranged in one way, with every
// check a host can make (HostChecks.h): the result cells, the requests, the
// records and buffer changed only where the plug-in may write, the pixels
// against the reference engine, and nothing of the host's left after
// FreeLibrary. The fault matrix and the filter run's outcome table are both
// tables of such runs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/robust/HostChecks.h"
#include "testhost/StandInHost.h"

namespace robust {

using testhost::Document;
using testhost::HostRect;
using testhost::StandInHost;

constexpr int16_t kept = StandInHost::untouchedCell;
constexpr int16_t anyNonZero = INT16_MIN + 1;  // a contained failure: some code other than 0
constexpr HostRect requestSentinel{1, 2, 3, 4};

// What Start does with the pixels.
enum class Pixels {
    notRequested,  // no requestData call
    notRendered,   // requested, but the delivered buffer stays as delivered
    rendered,      // painted exactly as the reference engine paints it
    survived,      // rendered or not: only guards and padding are checked
};

struct Fault {
    std::string name;
    std::function<void(StandInHost&)> arrange;
    int16_t startResult;
    Pixels pixels;
    bool containedInEveryCall = false;  // the failure strikes every filter call
    // Start empties the output request although it requested nothing (the
    // run ended at the dialog).
    bool withdrawnWithoutRequest = false;
    // Checks of the table's own, right after Start.
    std::function<void(StandInHost&)> afterStart = nullptr;
};

// The whole check of one fault; failures carry the fault's name. The
// document is 24 x 16 with 3 planes unless `arrange` sets another.
inline void RunFault(const Fault& fault) {
    SCOPED_TRACE(fault.name);
    StandInHost host;
    ASSERT_TRUE(host.Load());
    host.SetDocument(Document::Pattern(24, 16, 3));
    host.Filter().PutRect16(L::outRect, requestSentinel);
    host.Wide().PutRect32(L::wideOutRect, requestSentinel);
    fault.arrange(host);
    const bool cancelOffered = host.Filter().GetPtr(L::cancelTest) != nullptr;

    for (int32_t selector : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        const RecordSnapshot before(host);
        const int requestsBefore = host.requestDataCalls, cancelsBefore = host.cancelTestCalls;
        const int16_t cell = host.Call(selector);
        // First, while nothing else has run: a fault may hold resources of
        // the process (its address space) that the checks below need.
        if (selector == 3 && fault.afterStart) fault.afterStart(host);
        EXPECT_EQ(UnexpectedRecordChanges(host, before), "");

        if (selector != 3) {
            if (fault.containedInEveryCall) EXPECT_NE(cell, 0);
            else EXPECT_EQ(cell, kept);
            EXPECT_EQ(host.requestDataCalls, requestsBefore);
            continue;
        }
        if (fault.startResult == anyNonZero) EXPECT_NE(cell, 0) << "cell " << cell;
        else EXPECT_EQ(cell, fault.startResult);

        const bool requested = host.requestDataCalls > requestsBefore;
        EXPECT_EQ(requested, fault.pixels != Pixels::notRequested);
        if (!requested) {
            EXPECT_EQ(host.cancelTestCalls, cancelsBefore) << "nothing rendered, no cancel test";
            if (fault.withdrawnWithoutRequest)
                EXPECT_EQ(OutRectOf(host), (HostRect{0, 0, 0, 0})) << "the run withdraws its request on every path";
            else
                EXPECT_EQ(OutRectOf(host), requestSentinel) << "no request, so none to withdraw";
            continue;
        }
        EXPECT_EQ(OutRectOf(host), (HostRect{0, 0, 0, 0})) << "the output request stays after the run";
        if (host.lastDeliveryCode != 0) {
            EXPECT_EQ(host.cancelTestCalls, cancelsBefore) << "no pixels, no cancel test";
            continue;
        }
        switch (fault.pixels) {
            case Pixels::notRendered:
                EXPECT_EQ(DeliveryDamage(host, false), "");
                EXPECT_EQ(host.cancelTestCalls, cancelsBefore);
                break;
            case Pixels::rendered:
                EXPECT_EQ(DeliveryDamage(host, true), "");
                EXPECT_TRUE(host.Delivered().storage == ReferenceRendering(host))
                    << "the delivered buffer differs from the reference rendering";
                EXPECT_EQ(host.cancelTestCalls - cancelsBefore, cancelOffered ? 1 : 0)
                    << "one cancel test after rendering, when the host offers it";
                break;
            default:
                EXPECT_EQ(DeliveryDamage(host, true), "");
                break;
        }
    }
    host.Unload();
    EXPECT_EQ(UnloadLeftovers(host), "");
}

inline void RunAll(const std::vector<Fault>& faults) {
    for (const Fault& f : faults) RunFault(f);
    std::printf("%zu faults injected\n", faults.size());
}

}  // namespace robust
