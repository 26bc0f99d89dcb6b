// Every kind of host failure, one at a time, through the real DLL: a whole
// filter sequence (Parameters, Prepare, Start, Continue, Finish) runs on a
// freshly loaded module against a host that fails in one way. The host must
// survive, Start's result cell must hold the code for that failure (or a
// non-zero code where a failure is contained), the other selectors must leave
// the cell alone unless the failure is contained in them too, the host's
// records and buffer must change only where the plug-in may write, and after
// FreeLibrary nothing of the host's may be left out.
//
// The access service refuses module handles throughout, so the module finds
// no instance and Start shows no dialog: these runs need no display.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/robust/FaultRun.h"
#include "tests/robust/HostChecks.h"
#include "testhost/StandInHost.h"

using namespace testhost;
using robust::anyNonZero;
using robust::CodeFor;
using robust::Fault;
using robust::kept;
using robust::Pixels;
using robust::RunAll;

namespace {

namespace L = testhost::layout;

void SetFilterRect(StandInHost& host, HostRect r, bool wide) {
    if (wide) {
        host.AttachWideBlock(true);
        host.Wide().PutRect32(L::wideFilterRect, r);
        host.Filter().PutRect16(L::filterRect, {0, 0, 1, 1});  // must not be the one used
    } else {
        host.Filter().PutRect16(L::filterRect, r);
    }
}

const char* const serviceNames[] = {
    "Lumetra UIHooks Suite for Plug-ins",     "Lumetra Handle Suite for Plug-ins",
    "CV ZString Suite",                       "KX Access Suite",
    "Lumetra GetFileList Suite for Plug-ins", "Lumetra Buffer Suite for Plug-ins",
    "Lumetra ChannelPorts Suite for Plug-ins", "KX Runtime Suite",
    "Lumetra Property Suite for Plug-ins",    "Lumetra Alias Utility Suite",
    "Lumetra Resource Suite for Plug-ins",
};

// What a filter sequence without its dialog asks of the host: the access
// service, for the module instance lookup of every call, and no host block
// (the run's working copy and its threads' schedule come from the C
// runtime's heap, and nothing else of a run allocates).
const std::set<std::string> servicesOfASequence = {"KX Access Suite"};

struct CleanRun {
    std::set<std::string> services;
    int allocations = 0;
};

CleanRun ObserveCleanRun() {
    StandInHost host;
    EXPECT_TRUE(host.Load());
    host.SetDocument(Document::Pattern(24, 16, 3));
    for (int32_t selector : {1, 2, 3, 4, 5}) host.Call(selector);
    CleanRun run;
    for (const ServiceCall& c : host.acquired) run.services.insert(c.name);
    run.allocations = host.allocCalls;
    host.Unload();
    return run;
}

}  // namespace

TEST(FaultMatrix, CleanRunRendersAndLeavesNothing) {
    RunAll({{"no fault", [](StandInHost&) {}, 0, Pixels::rendered}});
}

// The matrix below takes what a sequence uses from the design; a sequence
// that asked for more or less would leave part of it untested.
TEST(FaultMatrix, ACleanSequenceAsksForWhatTheMatrixRefuses) {
    const CleanRun clean = ObserveCleanRun();
    EXPECT_EQ(clean.services, servicesOfASequence);
    EXPECT_EQ(clean.allocations, 0);
}

TEST(FaultMatrix, EachNamedServiceRefused) {
    std::set<std::string> names(servicesOfASequence);
    names.insert(std::begin(serviceNames), std::end(serviceNames));

    std::vector<Fault> faults;
    for (const std::string& name : names)
        for (int32_t code : {-1, 1, -108, 0x5061726D, INT32_MIN}) {
            const bool used = servicesOfASequence.count(name) != 0;
            faults.push_back({"refuse " + name + " with " + std::to_string(code),
                              [name, code](StandInHost& h) { h.refusedServices[name] = code; },
                              used ? CodeFor(code) : int16_t{0}, used ? Pixels::notRequested : Pixels::rendered,
                              used});
        }
    RunAll(faults);
}

// A sequence needs no host block, so no refusal of one may cost the host
// its picture. (Refusals that strike are contained: the about box's links
// take blocks, see soak_test.)
TEST(FaultMatrix, EveryHostAllocationRefused) {
    RunAll({
        {"refuse the first allocation", [](StandInHost& h) { h.refusedAllocations.insert(1); }, 0, Pixels::rendered},
        {"refuse every allocation", [](StandInHost& h) { h.refuseAllAllocations = true; }, 0, Pixels::rendered},
        {"report success without a block", [](StandInHost& h) { h.succeedWithoutBlock = true; }, 0,
         Pixels::rendered},
    });
}

TEST(FaultMatrix, RequestDataRefuses) {
    std::vector<Fault> faults;
    for (int16_t code : {int16_t{-108}, int16_t{-1}, int16_t{1}, int16_t{7}, int16_t{-30100}, int16_t{-128},
                         int16_t{INT16_MAX}, int16_t{INT16_MIN}})
        faults.push_back({"requestData returns " + std::to_string(code),
                          [code](StandInHost& h) { h.requestDataCode = code; }, code, Pixels::notRendered});
    RunAll(faults);
}

TEST(FaultMatrix, CancelReported) {
    std::vector<Fault> faults;
    for (uint8_t answer : {uint8_t{1}, uint8_t{0x80}, uint8_t{0xFF}})
        faults.push_back({"cancelTest answers " + std::to_string(answer),
                          [answer](StandInHost& h) { h.cancelAnswer = answer; }, -128, Pixels::rendered});
    faults.push_back({"no cancelTest", [](StandInHost& h) { h.Filter().PutPtr(L::cancelTest, nullptr); }, 0,
                      Pixels::rendered});
    RunAll(faults);
}

TEST(FaultMatrix, RecordRefusedBeforeAnyRequest) {
    std::vector<Fault> faults = {
        {"tileHeight 0", [](StandInHost& h) { h.Filter().Put16(L::tileHeight, 0); }, -30100, Pixels::notRequested},
        {"tileWidth 0", [](StandInHost& h) { h.Filter().Put16(L::tileWidth, 0); }, -30100, Pixels::notRequested},
        {"no requestData", [](StandInHost& h) { h.Filter().PutPtr(L::requestData, nullptr); }, -30100,
         Pixels::notRequested},
        {"no basic services",
         [](StandInHost& h) { h.Filter().PutPtr(L::basicServices, nullptr); }, anyNonZero, Pixels::notRequested,
         true},
        {"no record", [](StandInHost& h) { h.passNullRecord = true; }, -30100, Pixels::notRequested, true},
    };
    RunAll(faults);
}

TEST(FaultMatrix, NoResultCell) {
    // Nothing to read back; the host must survive and get its buffer back intact.
    StandInHost host;
    ASSERT_TRUE(host.Load());
    host.passNullResultCell = true;
    for (int32_t selector : {1, 2, 3, 4, 5, 6, -1}) host.Call(selector);
    host.Filter().Put16(L::tileWidth, 0);
    host.Call(3);
    host.Filter().Put16(L::tileWidth, 64);
    host.requestDataCode = -108;
    host.Call(3);
    EXPECT_EQ(robust::DeliveryDamage(host, true), "");
    host.Unload();
    EXPECT_EQ(robust::UnloadLeftovers(host), "");
}

TEST(FaultMatrix, WideCoordBlock) {
    const HostRect part{2, 3, 12, 20};
    std::vector<Fault> faults = {
        {"no 32-bit block", [](StandInHost& h) { h.AttachWideBlock(false); }, 0, Pixels::rendered},
        {"32-bit block not yet marked",
         [part](StandInHost& h) {
             SetFilterRect(h, part, true);
             h.Wide().Put32(L::wideUses32BitCoords, 0);
         },
         0, Pixels::rendered},
        {"32-bit block already marked",
         [part](StandInHost& h) {
             SetFilterRect(h, part, true);
             h.Wide().Put32(L::wideUses32BitCoords, 7);
         },
         0, Pixels::rendered},
    };
    RunAll(faults);

    // The block's rectangle is the one requested, not the record's.
    StandInHost host;
    ASSERT_TRUE(host.Load());
    host.SetDocument(Document::Pattern(24, 16, 3));
    SetFilterRect(host, part, true);
    EXPECT_EQ(host.Call(3), 0);
    EXPECT_EQ(host.requestedRect, part);
    EXPECT_EQ(host.Wide().Get32(L::wideUses32BitCoords), 1);
}

TEST(FaultMatrix, DegenerateAndInvertedRectangles) {
    struct Shape {
        const char* name;
        HostRect rect;
        Pixels pixels;
    };
    const Shape shapes[] = {
        {"all zero", {0, 0, 0, 0}, Pixels::notRendered},
        {"no rows", {5, 5, 5, 20}, Pixels::notRendered},
        {"no columns", {5, 5, 10, 5}, Pixels::notRendered},
        {"rows inverted", {10, 0, 5, 20}, Pixels::notRendered},
        {"columns inverted", {0, 20, 10, 5}, Pixels::notRendered},
        {"both inverted", {16, 24, 0, 0}, Pixels::notRendered},
        {"one pixel", {3, 3, 4, 4}, Pixels::rendered},
        {"one row", {7, 0, 8, 24}, Pixels::rendered},
        {"one column", {0, 9, 16, 10}, Pixels::rendered},
        {"two by two", {0, 0, 2, 2}, Pixels::rendered},
        {"narrower than a drop", {0, 0, 16, 5}, Pixels::rendered},
        {"partly outside the document", {-4, -6, 6, 8}, Pixels::rendered},
        {"wholly outside the document", {-30, -40, -20, -10}, Pixels::rendered},
    };
    std::vector<Fault> faults;
    for (bool wide : {false, true})
        for (const Shape& s : shapes)
            faults.push_back({std::string(wide ? "32-bit " : "16-bit ") + s.name,
                              [s, wide](StandInHost& h) { SetFilterRect(h, s.rect, wide); }, 0, s.pixels});

    // Extents only one form can name, or that no host hands over.
    faults.push_back({"16-bit whole range", [](StandInHost& h) { SetFilterRect(h, {-32768, -32768, 32767, 32767}, false); },
                      -108, Pixels::notRendered});
    faults.push_back({"32-bit whole range",
                      [](StandInHost& h) { SetFilterRect(h, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true); },
                      -108, Pixels::notRendered});
    faults.push_back({"32-bit inverted extremes",
                      [](StandInHost& h) { SetFilterRect(h, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, true); }, 0,
                      Pixels::notRendered});
    faults.push_back({"32-bit rows past 16 bits", [](StandInHost& h) { SetFilterRect(h, {0, 0, 70000, 1}, true); }, 0,
                      Pixels::rendered});
    faults.push_back({"32-bit columns past 16 bits", [](StandInHost& h) { SetFilterRect(h, {0, 0, 2, 70000}, true); },
                      0, Pixels::rendered});
    faults.push_back({"32-bit far from the origin",
                      [](StandInHost& h) { SetFilterRect(h, {INT32_MAX - 9, INT32_MIN, INT32_MAX, INT32_MIN + 12}, true); },
                      0, Pixels::rendered});
    RunAll(faults);
}

TEST(FaultMatrix, RowStrides) {
    const int32_t tight = 24 * 3;
    std::vector<Fault> faults;
    for (int32_t stride : {0, -1, -tight, INT32_MIN})
        faults.push_back({"stride " + std::to_string(stride),
                          [stride](StandInHost& h) { h.layoutRowStride = stride; }, 0, Pixels::notRendered});
    // Strides the buffer really has: at the minimum, padded, and below it so
    // that rows overlap.
    for (int32_t stride : {tight, tight + 1, tight + 13, 3 * tight, tight - 1, 5, 1})
        faults.push_back({"stride " + std::to_string(stride),
                          [stride](StandInHost& h) { h.layoutRowStride = stride; }, 0, Pixels::rendered});
    for (int32_t padding : {1, 3, 64})
        faults.push_back({"row padding " + std::to_string(padding),
                          [padding](StandInHost& h) { h.rowPadding = padding; }, 0, Pixels::rendered});
    // A reported stride below the real one names a smaller buffer than the
    // host has: the run stays within what was reported.
    for (int32_t stride : {tight - 1, 1})
        faults.push_back({"reported stride " + std::to_string(stride) + " below the real one",
                          [stride](StandInHost& h) { h.rowStrideOverride = stride; }, 0, Pixels::survived});
    faults.push_back({"no pixels reported", [](StandInHost& h) { h.reportNoPixels = true; }, 0, Pixels::notRendered});
    // A working copy past what the module can address cannot be had: the
    // run fails with -108 instead of reporting a filter that did nothing.
    for (int32_t rows : {2, 4})
        faults.push_back({std::to_string(rows) + " rows reported at a stride of 2^30 + 1",
                          [rows](StandInHost& h) {
                              h.overrideDelivered = true;
                              h.deliveredRect = {0, 0, rows, 24};
                              h.rowStrideOverride = (1 << 30) + 1;
                          },
                          -108, Pixels::notRendered});
    RunAll(faults);
}

TEST(FaultMatrix, PlaneCounts) {
    std::vector<Fault> faults;
    for (int16_t planes : {int16_t{0}, int16_t{-1}, int16_t{INT16_MIN}}) {
        faults.push_back({"imagePlanes " + std::to_string(planes),
                          [planes](StandInHost& h) { h.Filter().Put16(L::imagePlanes, planes); }, kept,
                          Pixels::notRequested});
        faults.push_back({"dataCase 3, casePlanes " + std::to_string(planes),
                          [planes](StandInHost& h) {
                              h.Filter().Put16(L::dataCase, 3);
                              h.Filter().Put16(L::casePlanes, planes);
                          },
                          kept, Pixels::notRequested});
    }
    for (int16_t planes : {int16_t{1}, int16_t{2}, int16_t{4}, int16_t{5}, int16_t{16}, int16_t{255},
                           int16_t{4000}, int16_t{INT16_MAX}}) {
        faults.push_back({"imagePlanes " + std::to_string(planes),
                          [planes](StandInHost& h) { h.Filter().Put16(L::imagePlanes, planes); }, 0,
                          Pixels::rendered});
        faults.push_back({"dataCase 3, casePlanes " + std::to_string(planes) + " (imagePlanes 0)",
                          [planes](StandInHost& h) {
                              h.Filter().Put16(L::dataCase, 3);
                              h.Filter().Put16(L::imagePlanes, 0);
                              h.Filter().Put16(L::casePlanes, planes);
                          },
                          0, Pixels::rendered});
    }
    faults.push_back({"huge planes on a 32-bit area no host hands over",
                      [](StandInHost& h) {
                          SetFilterRect(h, {0, 0, 40, 1000}, true);
                          h.Filter().Put16(L::imagePlanes, INT16_MAX);
                      },
                      -108, Pixels::notRendered});
    RunAll(faults);
}

TEST(FaultMatrix, DeliveredRectangleDiffers) {
    struct Delivery {
        const char* name;
        HostRect rect;
        Pixels pixels;
    };
    const Delivery deliveries[] = {
        {"larger than asked", {0, 0, 40, 60}, Pixels::rendered},
        {"larger on every side", {-8, -8, 24, 32}, Pixels::rendered},
        {"smaller than asked", {2, 3, 10, 12}, Pixels::rendered},
        {"shifted", {5, 5, 21, 29}, Pixels::rendered},
        {"one pixel", {4, 4, 5, 5}, Pixels::rendered},
        {"empty", {5, 0, 5, 10}, Pixels::notRendered},
        {"inverted", {10, 12, 2, 3}, Pixels::notRendered},
    };
    std::vector<Fault> faults;
    for (bool wide : {false, true})
        for (const Delivery& d : deliveries)
            faults.push_back({std::string(wide ? "32-bit " : "16-bit ") + "delivery " + d.name,
                              [d, wide](StandInHost& h) {
                                  if (wide) SetFilterRect(h, {0, 0, 16, 24}, true);
                                  h.overrideDelivered = true;
                                  h.deliveredRect = d.rect;
                              },
                              0, d.pixels});
    RunAll(faults);
}
