// The answerer's bounded wait measures the polls it made, not the clock: a
// pause between two polls, as when the whole process is stopped (the
// render command suspended with Ctrl-Z and continued), does not use up the
// wait, and a condition that never holds still times out, also while the
// answerer is woken without end.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "testhost/DialogAnswerer.h"

namespace {

using testhost::AnswerFailure;
using testhost::WaitFor;

// Each case: how long the first look at the condition takes (the process
// standing still), how many looks it takes to hold (0: never), the wait's
// bound, and whether the wait ends in time.
struct Case {
    const char* name;
    DWORD firstLookMs;
    int holdsAtLook;
    int timeoutMs;
    bool inTime;
};

const Case cases[] = {
    {"holds at once", 0, 1, 100, true},
    {"holds after a pause longer than the bound", 400, 2, 100, true},
    {"holds after a few polls", 0, 4, 100, true},
    {"never holds", 0, 0, 100, false},
    {"never holds, after a pause longer than the bound", 400, 0, 100, false},
};

TEST(DialogAnswererWait, CountsPollsNotTheClock) {
    for (const Case& c : cases) {
        int looks = 0;
        const auto condition = [&] {
            ++looks;
            if (looks == 1) Sleep(c.firstLookMs);
            return c.holdsAtLook > 0 && looks >= c.holdsAtLook;
        };
        bool inTime = true;
        std::string why;
        try {
            WaitFor(condition, "the case's condition", c.timeoutMs);
        } catch (const AnswerFailure& failure) {
            inTime = false;
            why = failure.what;
        }
        EXPECT_EQ(inTime, c.inTime) << c.name << ": " << why;
        if (c.inTime) EXPECT_EQ(looks, c.holdsAtLook) << c.name;
        else EXPECT_EQ(why, "timed out waiting for the case's condition") << c.name;
    }
}

// An answerer's Wake ends its script's pause: while the host keeps waking
// it, a condition is looked at more often than while the host stays
// quiet, and a condition that never holds still times out, every early
// wake counting against the bound.
TEST(DialogAnswererWait, WakesEndPausesAndTheWaitStillEnds) {
    const auto looksWhile = [](bool waking) {
        std::atomic<int> looks{0};
        std::atomic<bool> ended{false}, timedOut{false};
        testhost::DialogAnswerer answerer([&](testhost::DialogAnswerer&) {
            try {
                WaitFor([&] { return ++looks, false; }, "nothing", 200);
            } catch (const AnswerFailure&) {
                timedOut = true;
            }
            ended = true;
        });
        // Bounded, so that a wait that never ends fails the test rather
        // than holding it: afterwards only the polls are left.
        for (int woken = 0; !ended && woken < 1000000; ++woken) {
            if (waking) answerer.Wake();
            Sleep(waking ? 0 : 1);
        }
        EXPECT_TRUE(ended.load()) << "the wait did not end while it was woken";
        answerer.Join();
        EXPECT_TRUE(timedOut.load());
        return looks.load();
    };
    const int quiet = looksWhile(false);
    const int woken = looksWhile(true);
    EXPECT_GT(woken, quiet) << "the wakes did not end the pauses";
}

}  // namespace
