// ombrel_bench: times the rain-drop run on synthetic images. It prints
// figures and never passes or fails on them.
//   ombrel_bench --measure CASE MODE   one measurement, lines "RESULT ..."
//   ombrel_bench --report FILE         the table of a file of such lines
// bench.sh runs every measurement in a process of its own (so that the peak
// memory of a process belongs to one measurement), some of them on fewer
// cores, and then the report.
//
// Modes:
//   start      the Start call through Ombrel.dll and the stand-in host, the
//              first and the second of a load, in three loads; the host's
//              delivery is timed apart and left out. The cores are those the
//              process may use (bench.sh narrows them with taskset).
//   engine-N   ScatterDrops on N threads (engine-all: every core;
//              engine-auto: as many as the engine picks for threads = 0),
//              warm tables; the first run of the process builds them.
//   direct     ScatterDropsDirect, the formulas evaluated per pixel visit.
//   copy       memcpy of rows * stride bytes between two warm buffers.
//   fill-1     what a sequential working copy costs: malloc, memcpy into
//              the fresh block, free.
//   run        the run's steps in this process, timed one by one: malloc,
//              CopyAndScatterDrops (the copy and the drawing on one team of
//              threads), free; the first run of the process apart.
//   team-N     starting and joining N threads that do nothing, with the
//              plug-in loaded (team-all: every core).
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
#include <utility>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/LensTable.h"
#include "effect/ScatterDrops.h"
#include "effect/WorkerThreads.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/StandInHost.h"

namespace {

struct Case {
    const char* name;
    int32_t width, height, planes, amount, size;
    // The first Start's target and stretch target in block copies, 0 for none.
    double goal, stretch;
};

const Case cases[] = {
    {"rgb-40-20", 6000, 4000, 3, 40, 20, 6, 3},
    {"rgb-100-100", 6000, 4000, 3, 100, 100, 10, 0},
    {"gray-40-20", 4000, 3000, 1, 40, 20, 0, 0},
    {"rgba-40-20", 4000, 3000, 4, 40, 20, 0, 0},
    {"vga-40-20", 640, 480, 3, 40, 20, 0, 0},
    // As the render server's stand-in runs (render/server/PatternRuns.h),
    // in a picture this host's 16-bit rectangles hold: 65535 drops that
    // advance the random sequence, nearly all of radius 0.
    {"standin-25-1", 32767, 8, 1, 25, 1, 0, 0},
};

double Now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Memory {
    double workingSet, peakWorkingSet;  // bytes
};

Memory ProcessMemory() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return {static_cast<double>(c.WorkingSetSize), static_cast<double>(c.PeakWorkingSetSize)};
}

// What a call added to the process' peak: exact when the call raised the
// peak; otherwise only bounded by the old peak ("<=").
struct PeakGrowth {
    double bytes = 0;
    bool exact = true;
};

PeakGrowth GrowthOf(const Memory& before, const Memory& after) {
    if (after.peakWorkingSet > before.peakWorkingSet) return {after.peakWorkingSet - before.workingSet, true};
    return {before.peakWorkingSet - before.workingSet, false};
}

// Pixel visits of one run from the current random state: the sum of (2R)^2
// over its drops. Leaves this program's random state where the run leaves it.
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

// One line of the report's input.
struct Result {
    explicit Result(std::string name) : key(std::move(name)) {}
    std::string key;
    std::vector<double> seconds, delivery;
    double visits = 0;
    PeakGrowth growth;
    double buffersBefore = 0;  // bytes in use for the call before it started
    std::string note;
};

void Print(const Case& c, const Result& r) {
    std::printf("RESULT %s %s %.6f %.6f %.0f %.0f %d %.0f %s\n", c.name, r.key.c_str(), Median(r.seconds),
                Median(r.delivery), r.visits, r.growth.bytes, r.growth.exact ? 1 : 0, r.buffersBefore,
                r.note.c_str());
}

// ---- the host's delivery, timed, so that it (a copy of the document into
// fresh storage, kept twice by the stand-in host) is told apart from the
// plug-in's share of the Start call. The memory right after delivery marks
// where the plug-in's own peak begins.
double deliverySeconds = 0;
Memory afterDelivery{};

void TimeDelivery(testhost::StandInHost& host) {
    static double deliveryStarted = 0;
    host.beforeDelivery = [] { deliveryStarted = Now(); };
    host.afterDelivery = [](int16_t) {
        deliverySeconds += Now() - deliveryStarted;
        afterDelivery = ProcessMemory();
    };
}

// A freshly loaded module renders with 40/20 and no dialog (the access
// service names no module). For other parameters the first Start shows the
// dialog, answered from a second thread, and the host then refuses delivery:
// the pair is stored, nothing is drawn and no table is built, so the next
// Start, without a dialog, is the load's first rendering.
bool SetParameters(testhost::StandInHost& host, const Case& c) {
    if (c.amount == 40 && c.size == 20) return true;
    host.access.moduleHandlesCode = 0;
    host.requestDataCode = -1;
    testhost::DialogAnswerer answerer(
        testhost::AnswerParameters(std::to_string(c.amount), std::to_string(c.size)));
    const int16_t result = host.Call(3, 0);
    answerer.Join();
    host.access.moduleHandlesCode = 1;
    host.requestDataCode = 0;
    if (result != -1 || !answerer.Failures().empty()) {
        std::fprintf(stderr, "%s: the dialog was not answered (%d%s%s)\n", c.name, result,
                     answerer.Failures().empty() ? "" : ", ", answerer.Failures().empty() ? "" : answerer.Failures()[0].c_str());
        return false;
    }
    return true;
}

// Whether the host's buffer after a Start holds what the sequential engine
// makes of the delivered pixels. The engine of this program draws from its
// own random sequence, which follows the DLL's: started at 1 before the
// load's first rendering and carried on from call to call.
bool SameAsSequential(testhost::StandInHost& host, const Case& c) {
    const testhost::DeliveredArea& d = host.Delivered();
    std::vector<uint8_t> expected = d.storageAsDelivered;
    uint8_t* pixels = expected.data() + testhost::DeliveredArea::guardSize;
    std::vector<uint8_t> working(pixels, pixels + d.Size());
    const DropSettings settings{d.planes, static_cast<int32_t>(d.Size() - 1), c.amount, c.size};
    ScatterDrops(pixels, Rect32{0, 0, c.height, c.width}, d.rowStride, working.data(), settings, 1);
    return expected == d.storage;
}

int MeasureStart(const Case& c) {
    const int loads = 3;
    const std::string cores = "@" + std::to_string(MachineThreads());
    Result first{"start-first" + cores}, second{"start-second" + cores};
    SetDropRandomState(1);  // the DLL's sequence starts at 1 after load, and goes on
    first.visits = Visits(c);
    second.visits = Visits(c);

    testhost::StandInHost host;
    for (int load = 0; load < loads; ++load) {
        if (!host.Load()) {
            std::fprintf(stderr, "cannot load %s\n", testhost::StandInHost::DefaultPluginPath().c_str());
            return 1;
        }
        host.SetDocument(Synthetic(c));
        if (!SetParameters(host, c)) return 1;
        TimeDelivery(host);
        const int requestsBefore = host.requestDataCalls;
        for (Result* r : {&first, &second}) {
            deliverySeconds = 0;
            const double t0 = Now();
            const int16_t result = host.Call(3, 0);
            const double seconds = Now() - t0;
            const Memory after = ProcessMemory();
            if (result != 0) {
                std::fprintf(stderr, "%s: Start returned %d\n", c.name, result);
                return 1;
            }
            r->seconds.push_back(seconds - deliverySeconds);
            r->delivery.push_back(deliverySeconds);
            if (load == 0) {
                // The host's buffer plus what the plug-in added after delivery.
                r->buffersBefore = static_cast<double>(host.Delivered().Size());
                r->growth = GrowthOf(afterDelivery, after);
            }
        }
        if (host.requestDataCalls != requestsBefore + 2) {
            std::fprintf(stderr, "%s: %d requests for two Starts\n", c.name, host.requestDataCalls - requestsBefore);
            return 1;
        }
        host.Unload();
    }

    // One more load, untimed, for the bytes (after every timing, so that
    // the reference's buffers raise no peak).
    if (!host.Load()) return 1;
    host.SetDocument(Synthetic(c));
    if (!SetParameters(host, c)) return 1;
    SetDropRandomState(1);
    for (Result* r : {&first, &second}) {
        if (host.Call(3, 0) != 0) return 1;
        r->note = SameAsSequential(host, c) ? "identical" : "DIFFERENT";
    }
    host.Unload();

    Print(c, first);
    Print(c, second);
    return 0;
}

int MeasureEngine(const Case& c, const std::string& mode) {
    const bool direct = mode == "direct";
    int32_t threads = 1;
    const bool automatic = mode == "engine-auto";  // as the run calls it: the engine picks
    if (!direct) threads = mode == "engine-all" ? MachineThreads() : automatic ? 0 : std::atoi(mode.c_str() + 7);
    const int64_t stride = int64_t{c.width} * c.planes;
    const size_t bytes = static_cast<size_t>(stride * c.height);
    const int repeats = direct ? 3 : 7;
    Result r{direct || automatic ? mode : "engine-" + std::to_string(threads)};

    // Nothing is freed before the first timed call, so that the process'
    // peak is its current size and the call's growth shows.
    const testhost::Document doc = Synthetic(c);
    const std::vector<uint8_t>& pristine = doc.pixels;
    std::vector<uint8_t> output(pristine), working(pristine);
    r.buffersBefore = 2.0 * bytes;
    const Rect32 area{0, 0, c.height, c.width};
    const DropSettings settings{c.planes, static_cast<int32_t>(bytes - 1), c.amount, c.size};
    SetDropRandomState(1);
    r.visits = Visits(c);
    double firstRun = 0;
    for (int i = 0; i <= repeats; ++i) {
        std::memcpy(output.data(), pristine.data(), bytes);
        std::memcpy(working.data(), pristine.data(), bytes);
        SetDropRandomState(1);
        const Memory before = ProcessMemory();
        const double t0 = Now();
        if (direct) ScatterDropsDirect(output.data(), area, static_cast<int32_t>(stride), working.data(), settings);
        else ScatterDrops(output.data(), area, static_cast<int32_t>(stride), working.data(), settings, threads);
        const double seconds = Now() - t0;
        if (i == 0) {
            r.growth = GrowthOf(before, ProcessMemory());
            firstRun = seconds;
            if (direct) r.seconds.push_back(seconds);
        } else {
            r.seconds.push_back(seconds);
        }
    }
    if (!direct) {
        char text[96];
        std::snprintf(text, sizeof text, "first run %.1f ms (builds the tables it needs)", 1000 * firstRun);
        if (automatic)
            std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), "; picks %d threads",
                          DropThreadsWorthUsing(area, settings));
        r.note = text;
    }
    Print(c, r);
    if (!direct) {
        Result first(r.key + ":first");
        first.seconds.push_back(firstRun);
        Print(c, first);
    }
    return 0;
}

int MeasureCopy(const Case& c, const std::string& mode) {
    const size_t bytes = static_cast<size_t>(int64_t{c.width} * c.planes * c.height);
    const int repeats = 7;
    const testhost::Document doc = Synthetic(c);
    Result r{mode};
    if (mode == "copy") {
        std::vector<uint8_t> target(doc.pixels);
        r.buffersBefore = 2.0 * bytes;
        for (int i = 0; i < repeats; ++i) {
            const Memory before = ProcessMemory();
            const double t0 = Now();
            std::memcpy(target.data(), doc.pixels.data(), bytes);
            asm volatile("" : : "r"(target.data()) : "memory");
            r.seconds.push_back(Now() - t0);
            if (i == 0) r.growth = GrowthOf(before, ProcessMemory());
        }
        Print(c, r);
        return 0;
    }
    // Today's sequential working copy: malloc, memcpy, free, both parts timed.
    std::vector<double> fills, frees;
    r.buffersBefore = static_cast<double>(bytes);
    for (int i = 0; i < repeats; ++i) {
        const Memory before = ProcessMemory();
        const double t0 = Now();
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes));
        if (!copy) return 1;
        std::memcpy(copy, doc.pixels.data(), bytes);
        asm volatile("" : : "r"(copy) : "memory");
        const double t1 = Now();
        const Memory during = ProcessMemory();
        std::free(copy);
        const double t2 = Now();
        r.seconds.push_back(t2 - t0);
        fills.push_back(t1 - t0);
        frees.push_back(t2 - t1);
        if (i == 0) r.growth = GrowthOf(before, during);
    }
    char text[128];
    std::snprintf(text, sizeof text, "malloc + memcpy %.1f ms, free %.1f ms", 1000 * Median(fills),
                  1000 * Median(frees));
    r.note = text;
    Print(c, r);
    return 0;
}

// The run's own steps in this process, timed one by one: the working copy's
// fresh block, the copy into it and the drawing on one team of threads
// (CopyAndScatterDrops, as the run calls it), and the release. The first
// run of the process also builds the tables it needs.
int MeasureRunSteps(const Case& c) {
    const size_t bytes = static_cast<size_t>(int64_t{c.width} * c.planes * c.height);
    const int repeats = 7;
    const testhost::Document doc = Synthetic(c);
    std::vector<uint8_t> output(doc.pixels);
    const Rect32 area{0, 0, c.height, c.width};
    const DropSettings settings{c.planes, static_cast<int32_t>(bytes - 1), c.amount, c.size};
    Result first("run-first"), later("run");
    first.buffersBefore = later.buffersBefore = 2.0 * bytes;  // the document and the host's buffer
    std::vector<double> mallocs, draws, frees;
    for (int i = 0; i <= repeats; ++i) {
        std::memcpy(output.data(), doc.pixels.data(), bytes);
        SetDropRandomState(1);
        const Memory before = ProcessMemory();
        const double t0 = Now();
        uint8_t* working = static_cast<uint8_t*>(std::malloc(bytes));
        if (!working) return 1;
        const double t1 = Now();
        CopyAndScatterDrops(output.data(), area, static_cast<int32_t>(c.width * c.planes), working, settings);
        const double t2 = Now();
        const Memory during = ProcessMemory();
        std::free(working);
        const double t3 = Now();
        if (i == 0) {
            first.seconds.push_back(t3 - t0);
            first.growth = GrowthOf(before, during);
            for (const auto& [key, seconds] : {std::pair<const char*, double>{"run-first:malloc", t1 - t0},
                                               {"run-first:copy-draw", t2 - t1}, {"run-first:free", t3 - t2}}) {
                Result part(key);
                part.seconds.push_back(seconds);
                Print(c, part);
            }
        } else {
            later.seconds.push_back(t3 - t0);
            mallocs.push_back(t1 - t0);
            draws.push_back(t2 - t1);
            frees.push_back(t3 - t2);
            if (i == 1) later.growth = GrowthOf(before, during);
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "malloc %.1f ms, copy + draw %.1f ms, free %.1f ms", 1000 * Median(mallocs),
                  1000 * Median(draws), 1000 * Median(frees));
    later.note = text;
    Print(c, first);
    Print(c, later);
    return 0;
}

// What starting and joining a team of threads costs in a process that has
// the plug-in loaded (every thread start and end visits each loaded DLL):
// the same code the run's engine starts its threads with.
void NoWork(void*, int32_t) {}

int MeasureTeam(const Case& c, const std::string& mode) {
    const int32_t threads = mode == "team-all" ? MachineThreads() : std::atoi(mode.c_str() + 5);
    testhost::StandInHost host;
    if (!host.Load()) return 1;
    Result r{"team-" + std::to_string(threads)};
    int32_t started = 0;
    for (int i = 0; i < 9; ++i) {
        const double t0 = Now();
        started = RunTeam(threads, &NoWork, nullptr);
        r.seconds.push_back(Now() - t0);
    }
    r.note = std::to_string(started) + " started";
    Print(c, r);
    return 0;
}

int Measure(const Case& c, const std::string& mode) {
    if (mode.rfind("team-", 0) == 0) return MeasureTeam(c, mode);
    if (mode == "start") return MeasureStart(c);
    if (mode == "direct" || mode.rfind("engine-", 0) == 0) return MeasureEngine(c, mode);
    if (mode == "copy" || mode == "fill-1") return MeasureCopy(c, mode);
    if (mode == "run") return MeasureRunSteps(c);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

// ---- the report
struct Row {
    double seconds = 0, delivery = 0, visits = 0, growth = 0, buffers = 0;
    bool exact = true;
    std::string note;
};

using Rows = std::map<std::string, Row>;  // by key

std::string PeakText(const Row& r, double rowsTimesStride) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%.1f (%.1f)", r.exact ? "" : "<=", (r.buffers + r.growth) / 1048576.0,
                  2 * rowsTimesStride / 1048576.0);
    return text;
}

void PrintRow(const std::string& label, const Row& r, const Row* copy, double rowsTimesStride,
              const std::string& extra) {
    char visits[32] = "-", vsCopy[32] = "-";
    if (r.visits > 0) std::snprintf(visits, sizeof visits, "%.1f", r.visits / r.seconds / 1e6);
    if (copy) std::snprintf(vsCopy, sizeof vsCopy, "%.1fx", r.seconds / copy->seconds);
    std::printf("  %-34s %9.1f %10s %8s %22s  %s\n", label.c_str(), 1000 * r.seconds, visits, vsCopy,
                PeakText(r, rowsTimesStride).c_str(), extra.c_str());
}

// The core counts measured for a Start key, largest first.
std::vector<int> StartCores(const Rows& rows) {
    std::vector<int> cores;
    for (const auto& [key, row] : rows)
        if (key.rfind("start-first@", 0) == 0) cores.push_back(std::atoi(key.c_str() + 12));
    std::sort(cores.rbegin(), cores.rend());
    return cores;
}

int Report(const char* file) {
    std::ifstream in(file);
    std::map<std::string, Rows> all;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag, name, key;
        Row r;
        int exact = 1;
        if (!(s >> tag >> name >> key >> r.seconds >> r.delivery >> r.visits >> r.growth >> exact >> r.buffers) ||
            tag != "RESULT")
            continue;
        std::getline(s, r.note);
        if (!r.note.empty() && r.note[0] == ' ') r.note.erase(0, 1);
        r.exact = exact != 0;
        all[name][key] = r;
    }

    std::printf("Lens tables: %.2f MB of static storage for radii 1..%d (pages are touched only for radii in use)\n",
                LensTableStaticBytes() / 1048576.0, lensTableMaxRadius);
    std::printf("Start: the plug-in's share of the call (the host's delivery left out), median of three loads;\n"
                "bytes: the host's buffer compared with the sequential engine's rendering, in a fourth load, untimed.\n\n");
    for (const Case& c : cases) {
        if (all.find(c.name) == all.end()) continue;
        const Rows& rows = all[c.name];
        const double rowsTimesStride = double(c.width) * c.planes * c.height;
        std::printf("%s: %d x %d, %d plane%s, %d/%d, rows x stride = %.1f MB\n", c.name, c.width, c.height, c.planes,
                    c.planes == 1 ? "" : "s", c.amount, c.size, rowsTimesStride / 1048576.0);
        std::printf("  %-34s %9s %10s %8s %22s\n", "", "median ms", "Mvisits/s", "vs copy", "peak MB (2 x rows x stride)");
        const auto find = [&](const std::string& key) -> const Row* {
            auto it = rows.find(key);
            return it == rows.end() ? nullptr : &it->second;
        };
        const Row* copy = find("copy");

        const std::vector<int> cores = StartCores(rows);
        for (int n : cores) {
            for (const char* which : {"first", "second"}) {
                const Row* r = find(std::string("start-") + which + "@" + std::to_string(n));
                if (!r) continue;
                char label[64], extra[96] = "";
                std::snprintf(label, sizeof label, "Start, %s of a load, %d core%s", which == std::string("first") ? "1st" : "2nd",
                              n, n == 1 ? "" : "s");
                const Row* sameOnOne = find(std::string("start-") + which + "@1");
                if (n != 1 && sameOnOne)
                    std::snprintf(extra, sizeof extra, "%.2fx of 1 core; host delivery %.1f ms; bytes %s",
                                  r->seconds / sameOnOne->seconds, 1000 * r->delivery, r->note.c_str());
                else
                    std::snprintf(extra, sizeof extra, "host delivery %.1f ms; bytes %s", 1000 * r->delivery,
                                  r->note.c_str());
                PrintRow(label, *r, copy, rowsTimesStride, extra);
            }
        }

        const Row* engineOne = find("engine-1");
        std::vector<std::pair<int, const Row*>> engines;
        for (const auto& [key, row] : rows)
            if (key.rfind("engine-", 0) == 0 && key.find(':') == std::string::npos && key != "engine-auto")
                engines.push_back({std::atoi(key.c_str() + 7), &row});
        std::sort(engines.begin(), engines.end());
        for (const auto& [n, r] : engines) {
            char label[64], extra[160];
            std::snprintf(label, sizeof label, "ScatterDrops, %d thread%s", n, n == 1 ? "" : "s");
            std::snprintf(extra, sizeof extra, "%s", r->note.c_str());
            if (engineOne && n != 1) {
                char speedup[48];
                std::snprintf(speedup, sizeof speedup, "; %.1fx faster than 1", engineOne->seconds / r->seconds);
                std::strncat(extra, speedup, sizeof extra - std::strlen(extra) - 1);
            }
            PrintRow(label, *r, copy, rowsTimesStride, extra);
        }
        if (const Row* r = find("engine-auto")) PrintRow("ScatterDrops, threads it picks", *r, copy, rowsTimesStride, r->note);
        if (const Row* r = find("direct")) PrintRow("ScatterDropsDirect (reference)", *r, copy, rowsTimesStride, "");
        if (copy) PrintRow("block copy (memcpy)", *copy, copy, rowsTimesStride, "");
        if (const Row* r = find("fill-1")) PrintRow("working copy, sequential", *r, copy, rowsTimesStride, r->note);
        if (const Row* r = find("run")) PrintRow("the run's steps in-process", *r, copy, rowsTimesStride, r->note);

        // The first Start's steps, measured apart in this process as the run
        // does them (the first run here builds the tables, as in the DLL).
        const Row *firstStart = cores.empty() ? nullptr : find("start-first@" + std::to_string(cores.front()));
        const Row *allocation = find("run-first:malloc"), *copyDraw = find("run-first:copy-draw"),
                  *release = find("run-first:free");
        if (allocation && copyDraw && release && firstStart)
            std::printf("  Steps of a first run: malloc %.1f + copy and draw (tables built) %.1f + free %.1f = %.1f ms"
                        " (Start %.1f ms)\n",
                        1000 * allocation->seconds, 1000 * copyDraw->seconds, 1000 * release->seconds,
                        1000 * (allocation->seconds + copyDraw->seconds + release->seconds), 1000 * firstStart->seconds);
        if (c.goal > 0 && copy && !cores.empty()) {
            const Row* first = find("start-first@" + std::to_string(cores.front()));
            const double times = first->seconds / copy->seconds;
            char stretch[32] = "";
            if (c.stretch > 0) std::snprintf(stretch, sizeof stretch, " (stretch %.0fx)", c.stretch);
            const char* verdict = times > c.goal ? "not met" : c.stretch > 0 && times <= c.stretch ? "met, stretch met" : "met";
            std::printf("  Goal: first Start at most %.0fx a block copy%s, tables' first build included: %.1fx on %d cores, %s\n",
                        c.goal, stretch, times, cores.front(), verdict);
        }
        std::printf("\n");
    }
    // Thread teams cost the same whatever the image; measured once.
    std::vector<std::pair<int, Row>> teams;
    for (const auto& [name, rows] : all)
        for (const auto& [key, row] : rows)
            if (key.rfind("team-", 0) == 0) teams.push_back({std::atoi(key.c_str() + 5), row});
    std::sort(teams.begin(), teams.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!teams.empty()) {
        std::printf("Threads: starting and joining a team that does nothing, the plug-in loaded (median of 9)\n");
        for (const auto& [n, row] : teams)
            std::printf("  %2d threads %9.1f ms  (%.2f ms a thread)\n", n, 1000 * row.seconds,
                        n > 1 ? 1000 * row.seconds / (n - 1) : 0.0);
        std::printf("\n");
    }
    std::printf(
        "Peak: for Start, the host's buffer plus what the process' peak working set grew by after delivery\n"
        "(working copy, tables, threads); for the engine and the copies, the buffers allocated beforehand plus\n"
        "the call's growth. '<=' marks a call that did not raise the peak, so only a bound is known.\n");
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
