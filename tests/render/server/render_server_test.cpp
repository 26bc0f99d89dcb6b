// The render server through the real DLL, spoken to as its front end speaks
// to it: a child process with pipes. Each job is rendered by a freshly loaded
// plug-in behind the real parameters dialog; failures are answered and the
// batch goes on; malformed input ends the server with a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"
#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"
#include "render/server/PatternRuns.h"
#include "render/server/RenderJob.h"
#include "tests/render/server/ServerProcess.h"

using namespace rendertest;
namespace rp = renderprotocol;

namespace {

constexpr int amountItem = 1000, sizeItem = 1001, okItem = 1002, cancelItem = 1003;

void ExpectHello(ServerProcess& server) {
    const Reply hello = server.Read();
    ASSERT_EQ(hello.tag, rp::helloTag);
    EXPECT_EQ(hello.hello.protocolVersion, 4u);
    EXPECT_EQ(hello.hello.reserved, 0u);
    EXPECT_EQ(hello.hello.maxImageBytes, rp::maxImageBytes);
}

Reply Render(ServerProcess& server, const PatternJob& job) {
    server.SendJob(job.header, job.pixels);
    return server.Read();
}

// Done with the values the dialog held, the job's size, the times of a Start
// that lay within the job's round trip and of a rendering that began in that
// Start, and pixels that differ from those sent.
void ExpectDone(const Reply& r, const PatternJob& job, int32_t amount, int32_t size) {
    ASSERT_EQ(r.tag, rp::doneTag) << r.text;
    EXPECT_EQ(r.done.width, job.header.width);
    EXPECT_EQ(r.done.height, job.header.height);
    EXPECT_EQ(r.done.planes, job.header.planes);
    EXPECT_EQ(r.done.amount, amount);
    EXPECT_EQ(r.done.size, size);
    EXPECT_GE(r.done.renderMilliseconds, 0.0);
    EXPECT_LE(r.done.renderMilliseconds, r.done.startMilliseconds) << "the delivery was not this Start's";
    EXPECT_LE(r.done.startMilliseconds, r.millisecondsSinceJob) << "a Start longer than the job took";
    EXPECT_NE(r.pixels, job.pixels) << "nothing was rendered";
}

// A message for a person: one line of words.
void ExpectFail(const Reply& r, const std::string& saying) {
    ASSERT_EQ(r.tag, rp::failTag);
    EXPECT_NE(r.text.find(saying), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find_first_of("\r\n"), std::string::npos) << r.text;
}

// The same picture rendered in this process by the stand-in host with its
// usual delivery (rows copied): the `application`-th filter run in one load,
// each run on the picture as sent and its dialog answered with `amount` and
// `size`.
std::vector<uint8_t> RenderedInProcess(const PatternJob& job, int application = 1, const char* amount = "40",
                                       const char* size = "20") {
    testhost::StandInHost host;
    std::string problem;
    EXPECT_TRUE(testhost::LoadAsHostDoes(host, render::ImageModeOf(job.header.planes), &problem))
        << problem;
    host.access.moduleHandlesCode = 0;
    for (int k = 1; k <= application; ++k) {
        host.SetDocument({static_cast<int32_t>(job.header.width), static_cast<int32_t>(job.header.height),
                          static_cast<int32_t>(job.header.planes), job.pixels});
        testhost::DialogAnswerer answerer(testhost::AnswerParameters(amount, size));
        EXPECT_EQ(host.RunFilter(), 0);
        answerer.Join();
        for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
        host.CommitDelivered();
    }
    return host.GetDocument().pixels;
}

// A dialog the server `process` shows, found as a person finds it: among all
// windows on the display, by its owner process.
struct DialogSearch {
    DWORD process;
    const std::function<bool(HWND)>& accept;
    HWND found;
};

BOOL CALLBACK TakeIfOfProcess(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<DialogSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == s->process && IsWindowVisible(w) && s->accept(w)) s->found = w;
    return s->found ? FALSE : TRUE;
}

HWND DialogOfProcess(DWORD process, const std::function<bool(HWND)>& accept, const char* what) {
    DialogSearch search{process, accept, nullptr};
    testhost::WaitFor(
        [&] {
            EnumWindows(&TakeIfOfProcess, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        what);
    return search.found;
}

HWND ParametersDialogOf(DWORD process) {
    return DialogOfProcess(
        process, [](HWND d) { return GetDlgItem(d, amountItem) && GetDlgItem(d, okItem); }, "the parameters dialog");
}

}  // namespace

TEST(RenderServer, EachJobIsRenderedByAFreshlyLoadedPlugin) {
    ServerProcess server;
    ExpectHello(server);
    const PatternJob asShown = MakeJob(160, 120, 3);
    const PatternJob asked = MakeJob(160, 120, 3, 70, 35);

    const Reply first = Render(server, asShown);
    ExpectDone(first, asShown, 40, 20);
    const Reply other = Render(server, asked);
    ExpectDone(other, asked, 70, 35);
    EXPECT_NE(other.pixels, first.pixels);
    // A plug-in kept loaded would show 70 and 35 again and go on with its
    // random draws; a fresh one shows its own values and the first-run pattern.
    const Reply again = Render(server, asShown);
    ExpectDone(again, asShown, 40, 20);
    EXPECT_EQ(again.pixels, first.pixels);
}

// Pixels delivered in place in the document render exactly as copied rows do.
TEST(RenderServer, EveryPlaneLayoutRendersAsTheStandInHostDoes) {
    ServerProcess server;
    ExpectHello(server);
    for (uint32_t planes = 1; planes <= 4; ++planes) {
        SCOPED_TRACE(planes);
        const PatternJob job = MakeJob(97, 61, planes);
        const Reply r = Render(server, job);
        ExpectDone(r, job, 40, 20);
        EXPECT_EQ(r.pixels, RenderedInProcess(job));
    }
}

// A job's pattern K is the drops of the K-th Start in one load of the
// stand-in host, on the same picture with the same values; 0 and 1 are the
// first. Cases: the values the dialog shows and values typed; a picture of
// one drop a run, whose earlier drops are fewer than a four-row stand-in
// area holds; one whose earlier drops take more than one stand-in run.
TEST(RenderServer, APatternIsTheKthStartOfOneLoad) {
    struct Case {
        uint32_t width, height, planes;
        int32_t amount, size;  // 0: as the dialog shows, 40 and 20
        uint32_t pattern;
    };
    const Case cases[] = {
        {97, 61, 3, 0, 0, 2},    {97, 61, 3, 0, 0, 3},   {97, 61, 3, 0, 0, 5},  {160, 120, 4, 70, 35, 4},
        {120, 90, 1, 0, 15, 3},  {12, 12, 1, 1, 4, 2},   {12, 12, 1, 1, 4, 5},  {600, 500, 2, 100, 1, 2},
    };
    ServerProcess server;
    ExpectHello(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " pattern " +
                     std::to_string(c.pattern));
        const int32_t amount = c.amount ? c.amount : 40, size = c.size ? c.size : 20;
        const PatternJob job = MakeJob(c.width, c.height, c.planes, c.amount, c.size, 0, c.pattern);
        const Reply r = Render(server, job);
        ExpectDone(r, job, amount, size);
        EXPECT_EQ(r.done.pattern, c.pattern);
        EXPECT_GT(r.done.patternMilliseconds, 0.0);
        const std::string amountText = std::to_string(amount), sizeText = std::to_string(size);
        EXPECT_EQ(r.pixels, RenderedInProcess(job, static_cast<int>(c.pattern), amountText.c_str(), sizeText.c_str()));
        EXPECT_NE(r.pixels, RenderedInProcess(job, 1, amountText.c_str(), sizeText.c_str()));
    }
    for (const uint32_t first : {0u, 1u}) {
        SCOPED_TRACE(first);
        const PatternJob job = MakeJob(97, 61, 3, 0, 0, 0, first);
        const Reply r = Render(server, job);
        ExpectDone(r, job, 40, 20);
        EXPECT_EQ(r.done.pattern, 1u);
        EXPECT_EQ(r.done.patternMilliseconds, 0.0);
        EXPECT_EQ(r.pixels, RenderedInProcess(job));
    }
}

// A job whose pattern is picked after its pixels gets the pattern its pick
// selects among those within the bound, the same bytes as a job asking for
// that pattern. Cases: picks below the number of patterns (pattern pick +
// 1, the first among them), one past it (it wraps), the largest pick;
// values typed; a picture of more drops a run than the bound, which has
// the first pattern alone.
TEST(RenderServer, APickedJobGetsThePatternItsPickSelects) {
    struct Case {
        uint32_t width, height, planes;
        int32_t amount, size;  // 0: as the dialog shows, 40 and 20
        uint64_t pick;
        uint32_t pattern;  // what it selects, 0 when not worked out here
    };
    const uint32_t patterns = render::PatternsToPickFrom(97, 61, 40, 20);
    const Case cases[] = {
        {97, 61, 3, 0, 0, 0, 1},
        {97, 61, 3, 0, 0, 2, 3},
        {97, 61, 3, 0, 0, patterns + 1, 2},
        {97, 61, 3, 0, 0, ~uint64_t{0}, 0},
        {160, 120, 4, 70, 35, 4, 5},
        {1100, 1000, 1, 100, 1, 12345, 1},
    };
    ASSERT_GT(patterns, 3u);
    ServerProcess server;
    ExpectHello(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " pick " + std::to_string(c.pick));
        const int32_t amount = c.amount ? c.amount : 40, size = c.size ? c.size : 20;
        const uint32_t pattern =
            render::PickedPattern(c.pick, int32_t(c.width), int32_t(c.height), amount, size);
        if (c.pattern) EXPECT_EQ(pattern, c.pattern);
        const PatternJob picked = MakeJob(c.width, c.height, c.planes, c.amount, c.size, rp::pickedPatternFlag);
        server.SendPickedJob(picked.header, picked.pixels, c.pick);
        const Reply r = server.Read();
        ExpectDone(r, picked, amount, size);
        EXPECT_EQ(r.done.pattern, pattern);
        EXPECT_GT(r.done.patternMilliseconds, 0.0);
        const PatternJob asked = MakeJob(c.width, c.height, c.planes, c.amount, c.size, 0, pattern);
        EXPECT_EQ(r.pixels, Render(server, asked).pixels);
        if (pattern <= 5) {
            const std::string amountText = std::to_string(amount), sizeText = std::to_string(size);
            EXPECT_EQ(r.pixels, RenderedInProcess(picked, int(pattern), amountText.c_str(), sizeText.c_str()));
        }
    }
    // Withdrawn, it is answered as any job is.
    const PatternJob job = MakeJob(40, 30, 3, 0, 0, rp::pickedPatternFlag);
    server.SendJob(job.header, job.pixels, rp::dropTag);
    ExpectFail(server.Read(), "withdrew");
    server.SendPickedJob(job.header, job.pixels, 1);
    ExpectDone(server.Read(), job, 40, 20);
}

// The drops a job asks for are those its run drew: every pixel the run
// changed lies inside one of their circles, and on a picture of noise,
// where a drop changes nearly every pixel it covers, few pixels inside
// them are left as they were (a drop misplaced, sent twice or too large
// would leave many). Cases: the first pattern and a later one, a picked
// pattern, drops past the edges of a small area and larger than it, and
// a run of more covering drops than one DRPS holds.
TEST(RenderServer, TheDropsOfARunCoverEveryPixelItChanged) {
    struct Case {
        uint32_t width, height, planes;
        int32_t amount, size;
        uint32_t pattern;
        bool picked;
    };
    const Case cases[] = {
        {200, 150, 3, 40, 20, 1, false}, {200, 150, 3, 40, 20, 3, false}, {200, 150, 1, 60, 12, 0, true},
        {12, 12, 3, 40, 4, 2, false},    {30, 20, 4, 100, 100, 1, false}, {1000, 600, 1, 100, 2, 1, false},
    };
    ServerProcess server;
    ExpectHello(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.amount) +
                     "/" + std::to_string(c.size) + " pattern " + std::to_string(c.pattern));
        const uint32_t flags = rp::dropsWantedFlag | (c.picked ? rp::pickedPatternFlag : 0);
        PatternJob job = MakeJob(c.width, c.height, c.planes, c.amount, c.size, flags, c.pattern);
        std::mt19937 noise(c.width * 7919 + c.height);
        for (uint8_t& sample : job.pixels) sample = static_cast<uint8_t>(noise() >> 24);
        if (c.picked) server.SendPickedJob(job.header, job.pixels, 7);
        else server.SendJob(job.header, job.pixels);
        const Reply r = server.Read();
        ExpectDone(r, job, c.amount, c.size);
        const std::vector<rp::DropRecord> drops = server.ReadDrops();
        ASSERT_FALSE(drops.empty());
        if (c.width == 1000) EXPECT_GT(drops.size(), size_t{rp::dropsPerMessage});

        const int32_t w = int32_t(c.width), h = int32_t(c.height);
        std::vector<uint8_t> covered(size_t(w) * size_t(h));
        for (const rp::DropRecord& d : drops) {
            ASSERT_GE(d.radius, 1);
            ASSERT_LE(d.radius, c.size);
            for (int32_t y = std::max(0, d.cy - d.radius); y < std::min(h, d.cy + d.radius); ++y)
                for (int32_t x = std::max(0, d.cx - d.radius); x < std::min(w, d.cx + d.radius); ++x)
                    if ((x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) < d.radius * d.radius)
                        covered[size_t(y) * size_t(w) + size_t(x)] = 1;
        }
        size_t outside = 0, coveredPixels = 0, coveredUnchanged = 0;
        for (size_t p = 0; p < covered.size(); ++p) {
            const bool changed = !std::equal(&r.pixels[p * c.planes], &r.pixels[(p + 1) * c.planes],
                                             &job.pixels[p * c.planes]);
            outside += changed && !covered[p];
            coveredPixels += covered[p];
            coveredUnchanged += covered[p] && !changed;
        }
        EXPECT_EQ(outside, 0u) << "pixels changed outside every drop";
        EXPECT_LT(coveredUnchanged * 20, coveredPixels)
            << coveredUnchanged << " of " << coveredPixels << " covered pixels unchanged";
    }
}

TEST(RenderServer, AFailedJobIsAnsweredAndTheBatchGoesOn) {
    struct Case {
        int32_t amount, size;
        const char* saying;
    };
    const Case cases[] = {
        {101, 0, "refused amount 101 and size 20"},
        {0, 101, "refused amount 40 and size 101"},
        {-5, 0, "refused amount -5"},
    };
    ServerProcess server;
    ExpectHello(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saying);
        const Reply refused = Render(server, MakeJob(40, 30, 3, c.amount, c.size));
        ExpectFail(refused, c.saying);
        EXPECT_EQ(refused.fail.resultCode, 0);
        const PatternJob next = MakeJob(40, 30, 3, 60, 10);
        ExpectDone(Render(server, next), next, 60, 10);
    }
}

// Pixels the front end withdraws after sending them (their file turned out
// damaged) are not rendered: the job is answered and the next renders.
TEST(RenderServer, AWithdrawnJobIsAnsweredAndTheBatchGoesOn) {
    ServerProcess server;
    ExpectHello(server);
    const PatternJob job = MakeJob(40, 30, 3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        server.SendJob(job.header, job.pixels, rp::dropTag);
        const Reply withdrawn = server.Read();
        ExpectFail(withdrawn, "withdrew");
        EXPECT_EQ(withdrawn.fail.resultCode, 0);
        ExpectDone(Render(server, job), job, 40, 20);
    }
}

// The dialog is answered while the pixels are still coming: whatever of
// them comes late is what renders, and pixels withdrawn or cut short late
// are answered as they would be at once.
TEST(RenderServer, PixelsThatComeLateAreTheOnesRendered) {
    struct Case {
        const char* name;
        uint32_t verdict;  // 0: the input ends partway instead
        const char* saying;  // of the FAIL; none: DONE
    };
    const Case cases[] = {
        {"kept", rp::keepTag, nullptr},
        {"withdrawn", rp::dropTag, "withdrew"},
        {"cut short", 0, "broke off"},
    };
    const PatternJob job = MakeJob(160, 120, 3);
    const size_t half = job.pixels.size() / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        ExpectHello(server);
        server.SendTag(rp::jobTag);
        server.Send(&job.header, sizeof job.header);
        server.Send(job.pixels.data(), half);
        Sleep(500);  // long enough for the dialog to have been answered
        if (c.verdict == 0) {
            server.CloseInput();
            ExpectFail(server.Read(), c.saying);
            EXPECT_EQ(server.WaitForExit(), 1u);
            continue;
        }
        server.Send(job.pixels.data() + half, job.pixels.size() - half);
        server.SendTag(c.verdict);
        const Reply r = server.Read();
        if (c.saying) {
            ExpectFail(r, c.saying);
            ExpectDone(Render(server, job), job, 40, 20);
        } else {
            ExpectDone(r, job, 40, 20);
            EXPECT_EQ(r.pixels, RenderedInProcess(job));
        }
    }
}

// With the flag set nothing is typed or pressed: what the person confirms
// renders, and a cancelled dialog renders nothing.
TEST(RenderServer, ThePersonAtTheDisplayAnswersWhenAsked) {
    ServerProcess server;
    ExpectHello(server);
    const PatternJob job = MakeJob(40, 30, 3, 0, 0, rp::personAnswersFlag);
    server.SendJob(job.header, job.pixels);
    HWND dialog = ParametersDialogOf(server.Id());
    testhost::SetItemText(dialog, amountItem, "55");
    testhost::SetItemText(dialog, sizeItem, "7");
    testhost::PressItem(dialog, okItem);
    ExpectDone(server.Read(), job, 55, 7);

    server.SendJob(job.header, job.pixels);
    testhost::PressItem(ParametersDialogOf(server.Id()), cancelItem);
    ExpectFail(server.Read(), "cancelled");

    // Past the first pattern the person answers the first dialog, and every
    // run of the session has what they confirmed.
    const PatternJob third = MakeJob(40, 30, 3, 0, 0, rp::personAnswersFlag, 3);
    server.SendJob(third.header, third.pixels);
    dialog = ParametersDialogOf(server.Id());
    testhost::SetItemText(dialog, amountItem, "55");
    testhost::SetItemText(dialog, sizeItem, "7");
    testhost::PressItem(dialog, okItem);
    const Reply r = server.Read();
    ExpectDone(r, third, 55, 7);
    EXPECT_EQ(r.pixels, RenderedInProcess(third, 3, "55", "7"));
    server.SendJob(third.header, third.pixels);
    testhost::PressItem(ParametersDialogOf(server.Id()), cancelItem);
    ExpectFail(server.Read(), "cancelled");

    // A picked pattern is picked among those of what the person confirmed,
    // and every run has their values.
    const PatternJob picked = MakeJob(40, 30, 3, 0, 0, rp::personAnswersFlag | rp::pickedPatternFlag);
    const uint32_t pattern = render::PickedPattern(2, 40, 30, 55, 7);
    ASSERT_EQ(pattern, 3u);
    server.SendPickedJob(picked.header, picked.pixels, 2);
    dialog = ParametersDialogOf(server.Id());
    testhost::SetItemText(dialog, amountItem, "55");
    testhost::SetItemText(dialog, sizeItem, "7");
    testhost::PressItem(dialog, okItem);
    const Reply p = server.Read();
    ExpectDone(p, picked, 55, 7);
    EXPECT_EQ(p.done.pattern, pattern);
    EXPECT_EQ(p.pixels, RenderedInProcess(picked, int(pattern), "55", "7"));
}

// Two servers share one wineserver (and here one display): each answers only
// its own process's dialog, so each renders with its own values.
TEST(RenderServer, TwoServersAtOnceEachAnswerTheirOwnDialog) {
    const PatternJob jobs[2] = {MakeJob(120, 90, 3, 70, 35), MakeJob(120, 90, 3, 20, 10)};
    ServerProcess servers[2];
    std::vector<uint8_t> alone[2];
    for (int i = 0; i < 2; ++i) {
        ExpectHello(servers[i]);
        const Reply r = Render(servers[i], jobs[i]);
        ExpectDone(r, jobs[i], jobs[i].header.amount, jobs[i].header.size);
        alone[i] = r.pixels;
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 2; ++i) servers[i].SendJob(jobs[1 - i].header, jobs[1 - i].pixels);
        for (int i = 0; i < 2; ++i) {
            const Reply r = servers[i].Read();
            ExpectDone(r, jobs[1 - i], jobs[1 - i].header.amount, jobs[1 - i].header.size);
            EXPECT_EQ(r.pixels, alone[1 - i]);
        }
    }
}

TEST(RenderServer, EndsWithStatusZeroAtEndOfInputOrBye) {
    for (const bool bye : {false, true}) {
        for (const bool afterJob : {false, true}) {
            SCOPED_TRACE(std::string(bye ? "BYE_" : "end of input") + (afterJob ? " after a job" : " at once"));
            ServerProcess server;
            ExpectHello(server);
            if (afterJob) {
                EXPECT_EQ(Render(server, MakeJob(16, 16, 1)).tag, rp::doneTag);
            }
            if (bye)
                server.SendTag(rp::byeTag);
            else
                server.CloseInput();
            EXPECT_EQ(server.WaitForExit(), 0u);
        }
    }
}

// Without a usable plug-in next to it the server says why instead of HELO.
TEST(RenderServer, WithoutAUsablePluginItSaysWhyAndEnds) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string folder = std::string(self).substr(0, std::string(self).find_last_of("\\/") + 1);
    struct Case {
        std::string plugin, saying;
    };
    const Case cases[] = {
        {folder + "missing.dll", "no property list"},
        {folder + "ombrel_render_server.exe", "no property list"},  // a module, but not a plug-in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        SetEnvironmentVariableA("OMBREL_PLUGIN", c.plugin.c_str());
        ServerProcess server;
        SetEnvironmentVariableA("OMBREL_PLUGIN", nullptr);
        const Reply r = server.Read();
        ExpectFail(r, c.saying);
        EXPECT_EQ(server.WaitForExit(), 1u);
    }
}

// A malformed message gets a FAIL and the server ends non-zero without
// reading on (its input stays open unless the case closes it).
TEST(RenderServer, AMalformedMessageIsAnsweredAndEndsTheServer) {
    struct Case {
        const char* name;
        uint32_t tag;
        rp::JobHeader job;
        size_t sentBytes;  // of the job's header and pixels
        bool thenClose;
    };
    const uint32_t tallest = static_cast<uint32_t>(rp::maxImageBytes / 4 + 1);
    const Case cases[] = {
        {"unknown tag", rp::Tag("JUNK"), {8, 8, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"DONE sent to the server", rp::doneTag, {8, 8, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"no planes", rp::jobTag, {8, 8, 0, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"five planes", rp::jobTag, {8, 8, 5, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"no width", rp::jobTag, {0, 8, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"no height", rp::jobTag, {8, 0, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"one pixel past the limit", rp::jobTag, {1, tallest, 4, 0, 0, 0, 0}, sizeof(rp::JobHeader), false},
        {"widths whose product leaves 32 bits", rp::jobTag, {0x10000, 0x10000, 1, 0, 0, 0, 0}, sizeof(rp::JobHeader),
         false},
        {"header cut short", rp::jobTag, {8, 8, 3, 0, 0, 0, 0}, 10, true},
        {"pixels cut short", rp::jobTag, {8, 8, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader) + 100, true},
        {"no KEEP or DROP after the pixels", rp::jobTag, {8, 8, 3, 0, 0, 0, 0}, sizeof(rp::JobHeader) + 8 * 8 * 3,
         true},
        {"an unknown tag after the pixels", rp::jobTag, {8, 8, 3, 0, 0, 0, 0},
         sizeof(rp::JobHeader) + 8 * 8 * 3 + 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        ExpectHello(server);
        std::vector<uint8_t> message(sizeof c.job + 8 * 8 * 3 + 4, 0x55);  // the pixels, then no known tag
        std::memcpy(message.data(), &c.job, sizeof c.job);
        server.SendTag(c.tag);
        // The server may answer a malformed tag or header before the rest
        // has gone, and end without reading it.
        server.Offer(message.data(), c.sentBytes);
        if (c.thenClose) server.CloseInput();
        const Reply r = server.Read();
        ASSERT_EQ(r.tag, rp::failTag);
        EXPECT_FALSE(r.text.empty());
        EXPECT_EQ(r.text.find_first_of("\r\n"), std::string::npos) << r.text;
        const DWORD status = server.WaitForExit();
        EXPECT_NE(status, 0u);
        EXPECT_NE(status, STILL_ACTIVE) << "the server read on";
    }
}

// The limit HELO names is one the server meets: a picture of exactly
// maxImageBytes renders (streamed, so this 32-bit test never holds it).
TEST(RenderServer, APictureOfTheLimitRenders) {
    constexpr uint32_t width = 16384, planes = 4;
    const uint32_t height = static_cast<uint32_t>(rp::maxImageBytes / (width * planes));
    ASSERT_EQ(rp::ImageBytes(width, height, planes), rp::maxImageBytes);
    const auto sample = [](uint64_t i) { return static_cast<uint8_t>(i * 7 + i / 4096); };
    constexpr size_t chunk = 4 << 20;
    std::vector<uint8_t> bytes(chunk);
    // As sent, and with its pattern picked (the last within the bound, whose
    // stand-in runs come while the picture is held) and its drops asked for.
    const uint32_t patterns = render::PatternsToPickFrom(int32_t(width), int32_t(height), 40, 20);
    ASSERT_GT(patterns, 1u);
    const uint32_t flagsOf[] = {0, rp::pickedPatternFlag | rp::dropsWantedFlag};

    ServerProcess server;
    ExpectHello(server);
    for (const uint32_t flags : flagsOf) {
        SCOPED_TRACE(flags);
        const rp::JobHeader job{width, height, planes, 0, 0, flags, 0};
        server.SendTag(rp::jobTag);
        server.Send(&job, sizeof job);
        for (uint64_t at = 0; at < rp::maxImageBytes; at += chunk) {
            for (size_t k = 0; k < chunk; ++k) bytes[k] = sample(at + k);
            server.Send(bytes.data(), chunk);
        }
        if (flags & rp::pickedPatternFlag) {
            server.SendTag(rp::pickTag);
            const rp::PickHeader pick{patterns - 1};
            server.Send(&pick, sizeof pick);
        } else {
            server.SendTag(rp::keepTag);
        }
        uint32_t tag = 0;
        ASSERT_TRUE(server.ReadExactly(&tag, sizeof tag));
        if (tag == rp::failTag) {
            rp::FailHeader fail{};
            std::string text(256, ' ');
            server.ReadExactly(&fail, sizeof fail);
            text.resize(std::min<size_t>(fail.textBytes, text.size()));
            server.ReadExactly(&text[0], text.size());
            FAIL() << "FAIL: " << text;
        }
        ASSERT_EQ(tag, rp::doneTag);
        rp::DoneHeader done{};
        ASSERT_TRUE(server.ReadExactly(&done, sizeof done));
        EXPECT_EQ(done.height, height);
        EXPECT_EQ(done.pattern, flags ? patterns : 1u);
        uint64_t changed = 0;
        for (uint64_t at = 0; at < rp::maxImageBytes; at += chunk) {
            ASSERT_TRUE(server.ReadExactly(bytes.data(), chunk));
            for (size_t k = 0; k < chunk; ++k) changed += bytes[k] != sample(at + k);
        }
        EXPECT_GT(changed, rp::maxImageBytes / 100) << "the picture came back (nearly) as it went";
        if (flags & rp::dropsWantedFlag) EXPECT_FALSE(server.ReadDrops().empty());
    }
}

// Told that its pictures are small, the server skips its first render
// (none of them needs the room it keeps) and renders them the same; an
// argument it does not know is refused.
TEST(RenderServer, ToldItsLargestPictureItRendersTheSame) {
    const PatternJob job = MakeJob(97, 61, 3);
    ServerProcess server("--largest " + std::to_string(rp::ImageBytes(97, 61, 3)));
    ExpectHello(server);
    const Reply r = Render(server, job);
    ExpectDone(r, job, 40, 20);
    EXPECT_EQ(r.pixels, RenderedInProcess(job));
    for (const char* wrong : {"--largest", "--largest lots", "--largest 12x", "--smallest 12"}) {
        SCOPED_TRACE(wrong);
        ServerProcess refused(wrong);
        EXPECT_EQ(refused.WaitForExit(), 2u);
    }
}

TEST(RenderServer, AboutShowsTheAboutBoxAndEnds) {
    ServerProcess server("--about");
    const HWND box = DialogOfProcess(server.Id(), [](HWND) { return true; }, "the about box");
    testhost::PostCommand(box, IDCANCEL);
    EXPECT_EQ(server.WaitForExit(), 0u);
}
