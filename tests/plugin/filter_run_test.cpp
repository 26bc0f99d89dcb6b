// The Start call through the real DLL, seen from the host, for every way a
// run can end: the result cell, the output request left behind and what
// happened to the pixels, each case a whole filter sequence on the fault
// matrix's harness (tests/robust/FaultRun.h) with this table's own checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/plugin/AddressSpaceFilled.h"
#include "tests/robust/FaultRun.h"
#include "testhost/StandInHost.h"

using namespace testhost;
namespace L = testhost::layout;
using robust::Fault;
using robust::kept;
using robust::Pixels;

namespace {

// What the run did with the pixels, in this table's terms.
enum class Outcome {
    notRequested,   // refused before any request
    endedAtDialog,  // no request, but the run withdrew its (empty) request
    notDelivered,   // requested, the host refused to deliver
    unchanged,      // delivered, left as delivered
    rendered,
};

struct Case {
    const char* name;
    std::function<void(StandInHost&)> arrange;
    int16_t result;  // kept: left as the host set it
    Outcome outcome;
    int32_t planes = 3;  // planes requested and rendered
};

// A host whose address space is used up right after it has delivered: the
// run's working copy cannot be had from the heap.
runtest::AddressSpaceFilled addressSpace;

// The same, but room is left for the working copy alone: the run has its
// copy, and no thread of its own can be started.
bool threadsCouldStart = false;

DWORD WINAPI ProbeThread(void*) { return 0; }

void LeaveRoomForTheCopyOnly(StandInHost& host) {
    const size_t copyBytes = host.Delivered().Size();
    const size_t granule = 65536;
    void* room = VirtualAlloc(nullptr, (copyBytes + 4096 + granule - 1) / granule * granule, MEM_RESERVE, PAGE_NOACCESS);
    addressSpace.Fill();
    HANDLE probe = CreateThread(nullptr, 65536, &ProbeThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    threadsCouldStart = probe != nullptr;
    if (probe) {
        WaitForSingleObject(probe, INFINITE);
        CloseHandle(probe);
    }
    if (room) VirtualFree(room, 0, MEM_RELEASE);
}

void FillAddressSpaceAfterDelivery(StandInHost& host, bool roomForTheCopy = false) {
    host.afterDelivery = [&host, roomForTheCopy](int16_t) {
        if (roomForTheCopy) LeaveRoomForTheCopyOnly(host);
        else addressSpace.Fill();
    };
}

Fault AsFault(const Case& c) {
    Fault f{c.name,
            [arrange = c.arrange](StandInHost& h) {
                h.SetDocument(Document::Pattern(40, 30, 3));
                arrange(h);
            },
            c.result, Pixels::notRequested};
    const Outcome outcome = c.outcome;
    const int32_t planes = c.planes;
    switch (outcome) {
        case Outcome::notRequested: break;
        case Outcome::endedAtDialog: f.withdrawnWithoutRequest = true; break;
        case Outcome::notDelivered:
        case Outcome::unchanged: f.pixels = Pixels::notRendered; break;
        case Outcome::rendered: f.pixels = Pixels::rendered; break;
    }
    f.afterStart = [outcome, planes](StandInHost& host) {
        addressSpace.Release();
        EXPECT_FALSE(threadsCouldStart) << "the host's address space still had room for a thread";
        threadsCouldStart = false;
        // The pixels themselves, left as delivered or rendered as the
        // reference engine renders them, are the harness's checks.
        switch (outcome) {
            case Outcome::notDelivered:
                EXPECT_TRUE(host.Delivered().storage.empty());
                break;
            case Outcome::rendered: {
                const Document& doc = host.GetDocument();
                EXPECT_EQ(host.requestedRect, (HostRect{0, 0, doc.height, doc.width})) << "the whole filter area";
                EXPECT_EQ(host.requestedFirstPlane, 0);
                EXPECT_EQ(host.requestedLastPlane, planes - 1);
                EXPECT_NE(robust::ReferenceRendering(host), host.Delivered().storageAsDelivered)
                    << "the drops change the picture";
                break;
            }
            default: break;
        }
    };
    return f;
}

}  // namespace

TEST(FilterRun, OutcomeOfEveryPath) {
    const Case cases[] = {
        {"tileHeight 0", [](StandInHost& h) { h.Filter().Put16(L::tileHeight, 0); },
         -30100, Outcome::notRequested},
        {"tileWidth 0, before any dialog",
         [](StandInHost& h) {
             h.Filter().Put16(L::tileWidth, 0);
             h.access.moduleHandlesCode = 0;
         },
         -30100, Outcome::notRequested},
        {"no requestData", [](StandInHost& h) { h.Filter().PutPtr(L::requestData, nullptr); },
         -30100, Outcome::notRequested},
        {"imagePlanes 0", [](StandInHost& h) { h.Filter().Put16(L::imagePlanes, 0); },
         kept, Outcome::notRequested},
        {"dataCase 3 with casePlanes -1",
         [](StandInHost& h) {
             h.Filter().Put16(L::dataCase, 3);
             h.Filter().Put16(L::casePlanes, -1);
         },
         kept, Outcome::notRequested},
        {"dialog cannot be shown (module without its template)",
         [](StandInHost& h) {
             h.access.moduleHandlesCode = 0;
             h.access.preferredHandle = GetModuleHandleA(nullptr);
         },
         kept, Outcome::endedAtDialog},
        {"requestData refuses with -108", [](StandInHost& h) { h.requestDataCode = -108; },
         -108, Outcome::notDelivered},
        {"requestData refuses with a positive code", [](StandInHost& h) { h.requestDataCode = 7; },
         7, Outcome::notDelivered},
        {"delivered rectangle without rows",
         [](StandInHost& h) {
             h.overrideDelivered = true;
             h.deliveredRect = {5, 0, 5, 40};
         },
         0, Outcome::unchanged},
        {"delivered rectangle with right before left",
         [](StandInHost& h) {
             h.overrideDelivered = true;
             h.deliveredRect = {0, 30, 20, 10};
         },
         0, Outcome::unchanged},
        {"outRowStride negative", [](StandInHost& h) { h.rowStrideOverride = -120; },
         0, Outcome::unchanged},
        {"success without pixels", [](StandInHost& h) { h.reportNoPixels = true; },
         0, Outcome::unchanged},
        // A working copy that cannot be had is a failure: the host must not
        // record a run that rendered nothing as done.
        {"working copy of 2^31 bytes (2 rows x 2^30), past what the module addresses",
         [](StandInHost& h) {
             h.overrideDelivered = true;
             h.deliveredRect = {0, 0, 2, 40};
             h.rowStrideOverride = 1 << 30;
         },
         -108, Outcome::unchanged},
        {"working copy size that wraps to 4 in 32 bits (4 rows x (2^30 + 1))",
         [](StandInHost& h) {
             h.overrideDelivered = true;
             h.deliveredRect = {0, 0, 4, 40};
             h.rowStrideOverride = (1 << 30) + 1;
         },
         -108, Outcome::unchanged},
        {"working copy refused by the heap (address space used up after delivery)",
         [](StandInHost& h) {
             h.SetDocument(Document::Pattern(1000, 700, 3));
             FillAddressSpaceAfterDelivery(h);
         },
         -108, Outcome::unchanged},
        // Large enough that the run would spread its work over threads.
        {"no thread can be started: the run renders on the calling thread alone",
         [](StandInHost& h) {
             h.SetDocument(Document::Pattern(2000, 1500, 3));
             FillAddressSpaceAfterDelivery(h, true);
         },
         0, Outcome::rendered},
        {"cancel after rendering", [](StandInHost& h) { h.cancelAnswer = 1; },
         -128, Outcome::rendered},
        {"cancel with another non-zero answer", [](StandInHost& h) { h.cancelAnswer = 0x80; },
         -128, Outcome::rendered},
        {"normal end", [](StandInHost&) {}, 0, Outcome::rendered},
        {"normal end, 32-bit coordinates", [](StandInHost& h) { h.AttachWideBlock(true); },
         0, Outcome::rendered},
        {"normal end, no cancelTest offered", [](StandInHost& h) { h.Filter().PutPtr(L::cancelTest, nullptr); },
         0, Outcome::rendered},
        {"smaller rectangle delivered: the run works on it",
         [](StandInHost& h) {
             h.overrideDelivered = true;
             h.deliveredRect = {4, 6, 20, 30};
         },
         0, Outcome::rendered},
        {"rows with padding", [](StandInHost& h) { h.rowPadding = 5; },
         0, Outcome::rendered},
        {"10 rows at stride 300",
         [](StandInHost& h) { h.SetDocument(Document::Pattern(100, 10, 3)); },
         0, Outcome::rendered},
        {"dataCase 3: casePlanes 4, not imagePlanes 3",
         [](StandInHost& h) {
             h.SetDocument(Document::Pattern(40, 30, 4));
             h.Filter().Put16(L::imagePlanes, 3);
             h.Filter().Put16(L::dataCase, 3);
         },
         0, Outcome::rendered, 4},
        {"dataCase 2: imagePlanes 3, not casePlanes 4",
         [](StandInHost& h) {
             h.SetDocument(Document::Pattern(40, 30, 4));
             h.Filter().Put16(L::imagePlanes, 3);
             h.Filter().Put16(L::dataCase, 2);
         },
         0, Outcome::rendered, 3},
    };
    std::vector<Fault> faults;
    for (const Case& c : cases) faults.push_back(AsFault(c));
    robust::RunAll(faults);
}

// The random sequence lives as long as the loaded module: the first run
// after a load always gives the same drops, the next run in that load others.
TEST(FilterRun, FirstRunAfterLoadRepeatsLaterRunsContinue) {
    StandInHost host;
    host.SetDocument(Document::Pattern(120, 90, 3));

    ASSERT_TRUE(host.Load());
    ASSERT_EQ(host.RunFilter(), 0);
    const std::vector<uint8_t> first = host.Delivered().storage;
    EXPECT_EQ(first, robust::ReferenceRendering(host));
    ASSERT_EQ(host.RunFilter(), 0);
    const std::vector<uint8_t> second = host.Delivered().storage;
    EXPECT_NE(second, first);

    host.Unload();
    ASSERT_TRUE(host.Load());
    ASSERT_EQ(host.RunFilter(), 0);
    EXPECT_EQ(host.Delivered().storage, first);
}
