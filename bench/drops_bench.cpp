// ombrel_bench: times the rain-drop run on large synthetic images. It prints
// figures and never passes or fails on them.
//   ombrel_bench --measure CASE MODE   one measurement, one line "RESULT ..."
//   ombrel_bench --report FILE         the table of a file of such lines
// bench.sh runs every measurement in a process of its own (so that the peak
// memory of a process belongs to one measurement) and then the report.
//
// Modes: copy (memcpy of rows * stride bytes between two warm buffers),
// fast (ScatterDrops, the engine that runs), direct (ScatterDropsDirect, the
// formulas evaluated per pixel visit), start-dll (the Start call through
// Ombrel.dll and the stand-in host, parameters as stored after load, since
// the host cannot answer a dialog), start-dll-rowcopy (the same, the pixels
// delivered by one block copy instead of the stand-in host's copy row by
// row), start-inproc (the filter run linked into this program, the
// dialog's answer scripted, so any parameters), copy-fresh (what the run's
// working copy costs: malloc, memcpy into the new block, free).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effect/DropKernels.h"
#include "effect/LensTable.h"
#include "effect/RainDrops.h"
#include "dialogs/PackedParameters.h"
#include "host/ServiceSlots.h"
#include "plugin/CallSetup.h"
#include "plugin/FilterRun.h"
#include "plugin/Handlers.h"
#include "plugin/ModuleState.h"
#include "testhost/RecordLayout.h"
#include "testhost/StandInHost.h"

namespace {

struct Case {
    const char* name;
    int32_t width, height, planes, amount, size;
};

const Case cases[] = {
    {"rgb-40-20", 6000, 4000, 3, 40, 20},
    {"rgb-100-100", 6000, 4000, 3, 100, 100},
    {"gray-40-20", 4000, 3000, 1, 40, 20},
    {"rgba-40-20", 4000, 3000, 4, 40, 20},
};

double Now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Memory {
    double workingSet, peakWorkingSet, pagefile, peakPagefile;  // bytes
};

Memory ProcessMemory() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return {static_cast<double>(c.WorkingSetSize), static_cast<double>(c.PeakWorkingSetSize),
            static_cast<double>(c.PagefileUsage), static_cast<double>(c.PeakPagefileUsage)};
}

// What a call added to the process' peak: exact when the call raised the
// peak; otherwise only bounded by the old peak ("<=").
struct PeakGrowth {
    double bytes;
    bool exact;
};

PeakGrowth GrowthOf(const Memory& before, const Memory& after) {
    if (after.peakWorkingSet > before.peakWorkingSet) return {after.peakWorkingSet - before.workingSet, true};
    return {before.peakWorkingSet - before.workingSet, false};
}

// Pixel visits of one run from a random state: the sum of (2R)^2 over its
// drops. Leaves this program's random state where the run leaves it.
double Visits(const Case& c) {
    const int64_t count = DropCount(c.width, c.height, c.amount, c.size);
    double visits = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t a = DropRandom(), b = DropRandom(), r = DropRandom();
        const Drop d = PlaceDrop(a, b, r, c.width, c.height, c.size);
        visits += 4.0 * d.radius * d.radius;
    }
    return visits;
}

testhost::Document Synthetic(const Case& c) { return testhost::Document::Pattern(c.width, c.height, c.planes); }

// ---- the requestData of the stand-in host, timed, so that the host's own
// delivery (its copy of the document into the buffer) can be told apart from the
// plug-in's share of the Start call.
using RequestData = int16_t (*)();
RequestData hostRequestData = nullptr;
double deliverySeconds = 0;

// A host that hands over its pixels at the speed of a block copy: when the
// request is the whole document with all its planes, its rows are copied
// into a buffer kept from call to call (as a host keeps its tiles), and the
// record is filled as the stand-in host fills it. Anything else goes to the
// stand-in host.
bool deliverByRowCopy = false;
int rowCopyDeliveries = 0;
std::vector<uint8_t> rowCopyStorage;

int16_t RowCopyRequestData() {
    namespace L = testhost::layout;
    testhost::StandInHost& h = *testhost::StandInHost::Active();
    testhost::Document& doc = h.GetDocument();
    const testhost::HostRect r = h.WideBlockInUse() ? h.Wide().GetRect32(L::wideOutRect) : h.Filter().GetRect16(L::outRect);
    const bool whole = r.top == 0 && r.left == 0 && r.bottom == doc.height && r.right == doc.width &&
                       h.Filter().Get16(L::outFirstPlane) == 0 && h.Filter().Get16(L::outLastPlane) == doc.planes - 1;
    if (!whole) return hostRequestData();
    rowCopyStorage.resize(doc.pixels.size());
    std::memcpy(rowCopyStorage.data(), doc.pixels.data(), doc.pixels.size());
    h.Filter().PutPtr(L::outPixels, rowCopyStorage.data());
    h.Filter().Put32(L::outRowStride, doc.width * doc.planes);
    ++rowCopyDeliveries;
    return 0;
}

int16_t TimedRequestData() {
    const double t0 = Now();
    const int16_t code = deliverByRowCopy ? RowCopyRequestData() : hostRequestData();
    deliverySeconds += Now() - t0;
    return code;
}

void TimeDelivery(testhost::StandInHost& host) {
    hostRequestData = reinterpret_cast<RequestData>(host.Filter().GetPtr(testhost::layout::requestData));
    host.Filter().PutPtr(testhost::layout::requestData, reinterpret_cast<const void*>(&TimedRequestData));
}

int32_t scriptedAnswer = 0;
int32_t ScriptedPrompt(HINSTANCE, int32_t) { return scriptedAnswer; }

struct Measurement {
    std::vector<double> seconds, delivery;
    double visits = 0;      // mean per repeat
    PeakGrowth growth{0, true};
    double buffersBefore = 0;  // bytes of the two buffers allocated before the first call
    std::string note;
};

int Measure(const Case& c, const std::string& mode) {
    const int64_t stride = int64_t{c.width} * c.planes;
    const double rowsTimesStride = static_cast<double>(stride) * c.height;
    const size_t bytes = static_cast<size_t>(rowsTimesStride);
    const int repeats = mode == "direct" ? 3 : 7;
    Measurement m;

    if (mode == "copy-fresh") {
        // What the filter run's working copy costs: allocate, copy, free.
        const testhost::Document doc = Synthetic(c);
        for (int i = 0; i < repeats; ++i) {
            const Memory before = ProcessMemory();
            const double t0 = Now();
            uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes));
            if (!copy) return 1;
            std::memcpy(copy, doc.pixels.data(), bytes);
            asm volatile("" : : "r"(copy) : "memory");  // the copy is used: keep it
            const Memory during = ProcessMemory();
            std::free(copy);
            m.seconds.push_back(Now() - t0);
            if (i == 0) m.growth = GrowthOf(before, during);
        }
        m.buffersBefore = rowsTimesStride;
    } else if (mode == "copy" || mode == "fast" || mode == "direct") {
        // Nothing is freed before the first timed call, so that the
        // process' peak is its current size and the call's growth shows.
        const testhost::Document doc = Synthetic(c);
        const std::vector<uint8_t>& pristine = doc.pixels;
        std::vector<uint8_t> output(pristine), working(pristine);
        m.buffersBefore = 2 * rowsTimesStride;
        const Rect32 area{0, 0, c.height, c.width};
        const DropSettings settings{c.planes, static_cast<int32_t>(bytes - 1), c.amount, c.size};
        SetDropRandomState(1);
        m.visits = mode == "copy" ? 0 : Visits(c);
        for (int i = 0; i < repeats; ++i) {
            if (mode != "copy") {
                std::memcpy(output.data(), pristine.data(), bytes);
                std::memcpy(working.data(), pristine.data(), bytes);
                SetDropRandomState(1);
            }
            const Memory before = ProcessMemory();
            const double t0 = Now();
            if (mode == "copy") std::memcpy(working.data(), output.data(), bytes);
            else if (mode == "fast") ScatterDrops(output.data(), area, static_cast<int32_t>(stride), working.data(), settings);
            else ScatterDropsDirect(output.data(), area, static_cast<int32_t>(stride), working.data(), settings);
            m.seconds.push_back(Now() - t0);
            if (i == 0) m.growth = GrowthOf(before, ProcessMemory());
        }
        if (mode == "fast") {
            char text[96];
            std::snprintf(text, sizeof text, "first run %.1f ms (builds the tables it needs)", 1000 * m.seconds[0]);
            m.note = text;
            m.seconds.erase(m.seconds.begin());
        }
    } else if (mode == "start-dll" || mode == "start-dll-rowcopy" || mode == "start-inproc") {
        const bool dll = mode != "start-inproc";
        deliverByRowCopy = mode == "start-dll-rowcopy";
        if (dll && (c.amount != 40 || c.size != 20)) {
            std::printf("RESULT %s %s n/a\n", c.name, mode.c_str());
            return 0;
        }
        testhost::StandInHost host;
        if (dll) {
            if (!host.Load()) {
                std::fprintf(stderr, "cannot load %s\n", testhost::StandInHost::DefaultPluginPath().c_str());
                return 1;
            }
        } else {
            host.PrepareRecords();
            askDropParameters = &ScriptedPrompt;
            scriptedAnswer = PackDropParameters(c.amount, c.size);
        }
        host.SetDocument(Synthetic(c));
        TimeDelivery(host);
        SetDropRandomState(1);  // the DLL's sequence starts at 1 after load, and goes on
        double visits = 0;
        for (int i = 0; i < repeats; ++i) {
            if (!dll) SetDropRandomState(1);
            visits += Visits(c);
            int16_t cell = 0;
            int16_t result = 0;
            deliverySeconds = 0;
            const Memory before = ProcessMemory();
            const double t0 = Now();
            if (dll) {
                result = host.Call(3, 0);
            } else {
                resultCell = &cell;
                TakeFilterCall(reinterpret_cast<HostFilterBlock*>(host.Filter().Data()));
                dialogInstance = GetModuleHandleA(nullptr);  // the scripted answer stands in for the dialog
                SetDropRandomState(1);
                RunStart();
                result = cell;
            }
            m.seconds.push_back(Now() - t0);
            m.delivery.push_back(deliverySeconds);
            if (i == 0) m.growth = GrowthOf(before, ProcessMemory());
            const int requests = host.requestDataCalls + rowCopyDeliveries;
            if (result != 0 || requests != i + 1) {
                std::fprintf(stderr, "%s %s: Start returned %d and requested %d times\n", c.name, mode.c_str(),
                             result, requests);
                return 1;
            }
        }
        m.visits = visits / repeats;
        if (!dll) {
            ReleaseAllServices();  // while the host that handed them is alive
            basicServices = nullptr;
        }
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::printf("RESULT %s %s %.6f %.6f %.0f %.0f %d %.0f %s\n", c.name, mode.c_str(), Median(m.seconds),
                m.delivery.empty() ? 0.0 : Median(m.delivery), m.visits, m.growth.bytes, m.growth.exact ? 1 : 0,
                m.buffersBefore, m.note.c_str());
    return 0;
}

struct Row {
    bool available = false;
    double seconds = 0, delivery = 0, visits = 0, growth = 0, buffers = 0;
    bool exact = true;
    std::string note;
};

int Report(const char* file) {
    std::ifstream in(file);
    std::map<std::string, std::map<std::string, Row>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag, name, mode, first;
        if (!(s >> tag >> name >> mode >> first) || tag != "RESULT") continue;
        Row& r = rows[name][mode];
        if (first == "n/a") continue;
        int exact = 1;
        r.seconds = std::stod(first);
        s >> r.delivery >> r.visits >> r.growth >> exact >> r.buffers;
        std::getline(s, r.note);
        r.exact = exact != 0;
        r.available = true;
    }

    std::printf("Lens tables: %.2f MB of static storage for radii 1..%d (pages are touched only for radii in use)\n\n",
                LensTableStaticBytes() / 1048576.0, lensTableMaxRadius);
    const char* modes[] = {"start-dll", "start-dll-rowcopy", "start-inproc", "fast", "direct", "copy", "copy-fresh"};
    const char* labels[] = {"Start via DLL + host", "Start via DLL, row copy", "Start in-process",
                            "ScatterDrops (fast)", "ScatterDropsDirect", "block copy (memcpy)",
                            "malloc + copy + free"};
    for (const Case& c : cases) {
        const double rowsTimesStride = double(c.width) * c.planes * c.height;
        std::printf("%s: %d x %d, %d plane%s, %d/%d, rows x stride = %.1f MB\n", c.name, c.width, c.height, c.planes,
                    c.planes == 1 ? "" : "s", c.amount, c.size, rowsTimesStride / 1048576.0);
        std::printf("  %-22s %10s %12s %10s %9s %24s\n", "", "median ms", "Mvisits/s", "vs direct", "vs copy",
                    "peak MB (2 x rows x stride)");
        const Row& direct = rows[c.name]["direct"];
        const Row& copy = rows[c.name]["copy"];
        for (int i = 0; i < 7; ++i) {
            const Row& r = rows[c.name][modes[i]];
            if (!r.available) {
                std::printf("  %-22s %10s\n", labels[i], "n/a");
                continue;
            }
            const double ms = 1000 * r.seconds;
            char visits[32] = "-", vsDirect[32] = "-", vsCopy[32] = "-", peak[48];
            if (r.visits > 0) std::snprintf(visits, sizeof visits, "%.1f", r.visits / r.seconds / 1e6);
            if (direct.available && r.visits > 0)
                std::snprintf(vsDirect, sizeof vsDirect, "%.1fx", direct.seconds / r.seconds);
            if (copy.available) std::snprintf(vsCopy, sizeof vsCopy, "%.1fx", r.seconds / copy.seconds);
            std::snprintf(peak, sizeof peak, "%s%.1f (%.1f)", r.exact ? "" : "<=", (r.buffers + r.growth) / 1048576.0,
                          2 * rowsTimesStride / 1048576.0);
            std::printf("  %-22s %10.1f %12s %10s %9s %24s\n", labels[i], ms, visits, vsDirect, vsCopy, peak);
            if (r.delivery > 0 && copy.available)
                std::printf("  %-22s %10.1f %12s %10s %9.1fx   (Start minus the host's delivery %.1f ms)\n",
                            "  plug-in's share", ms - 1000 * r.delivery, "", "",
                            (r.seconds - r.delivery) / copy.seconds, 1000 * r.delivery);
            if (!r.note.empty() && r.note != " ") std::printf("  %-22s %s\n", "", r.note.c_str());
        }
        std::printf("\n");
    }
    std::printf(
        "Peak: for Start, the growth of the process' peak working set during the first call (host delivery\n"
        "buffer, working copy, tables); for the engine and the copy, the two buffers allocated beforehand\n"
        "plus that growth. '<=' marks a call that did not raise the peak, so only a bound is known.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
        for (const Case& c : cases)
            if (c.name == std::string(argv[2])) return Measure(c, argv[3]);
        std::fprintf(stderr, "unknown case %s\n", argv[2]);
        return 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "--report") == 0) return Report(argv[2]);
    std::fprintf(stderr, "usage: ombrel_bench --measure CASE MODE | --report FILE\n");
    return 2;
}
