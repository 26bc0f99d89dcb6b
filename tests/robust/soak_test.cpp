// A long session in one load: a thousand filter runs, each followed by an
// about box whose link buttons are pressed now and then, answered from a
// second thread. From the tenth round on the host's live blocks and bytes,
// and where the process's next kernel, GDI and USER handles land, must stay
// where they were; the tracker must report nothing, and after FreeLibrary
// nothing of the host's may be left out. Then the about box's allocations
// refused one at a time.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/robust/HostChecks.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

constexpr int rounds = 1000;
constexpr int settledRound = 10;
constexpr int window = 100;

// The host's books, and where the next kernel, GDI and USER handle lands:
// each table hands out its lowest free entry, so a handle that leaks moves
// the next one up. (The counts Windows keeps of them are always 0 under
// Wine, so they could show nothing here.)
struct Usage {
    size_t blocks;
    uint64_t bytes;
    uintptr_t nextKernelHandle, nextGdiEntry, nextUserEntry;
};

Usage Measure(const StandInHost* host) {
    Usage u{host ? host->liveBlocks.size() : 0, host ? host->liveBytes() : 0, 0, 0, 0};
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    u.nextKernelHandle = reinterpret_cast<uintptr_t>(event);
    CloseHandle(event);
    // GDI and USER entries come back in the order they were freed, so one
    // probe can land on either of two free entries: the highest of several
    // probes is steady unless an entry stays taken. The high word counts reuses.
    HBRUSH brushes[32];
    for (HBRUSH& b : brushes) {
        b = CreateSolidBrush(RGB(1, 2, 3));
        u.nextGdiEntry = std::max(u.nextGdiEntry, reinterpret_cast<uintptr_t>(b) & 0xFFFF);
    }
    for (HBRUSH b : brushes) DeleteObject(b);
    HWND windows[8];
    for (HWND& w : windows) {
        w = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        u.nextUserEntry = std::max(u.nextUserEntry, reinterpret_cast<uintptr_t>(w) & 0xFFFF);
    }
    for (HWND w : windows) DestroyWindow(w);
    return u;
}

Usage Highest(const Usage& a, const Usage& b) {
    return {std::max(a.blocks, b.blocks), std::max(a.bytes, b.bytes),
            std::max(a.nextKernelHandle, b.nextKernelHandle), std::max(a.nextGdiEntry, b.nextGdiEntry),
            std::max(a.nextUserEntry, b.nextUserEntry)};
}

std::string Describe(const Usage& u) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu blocks, %llu bytes; next handles: kernel %#lx, highest GDI entry %#lx, highest USER entry %#lx",
                  u.blocks, static_cast<unsigned long long>(u.bytes), static_cast<unsigned long>(u.nextKernelHandle),
                  static_cast<unsigned long>(u.nextGdiEntry), static_cast<unsigned long>(u.nextUserEntry));
    return text;
}

HWND WaitForAbout(DialogAnswerer& a) {
    return WaitForDialog(
        a.HostThread(), [](HWND d) { return GetDlgItem(d, 3) && GetDlgItem(d, 4) && GetDlgItem(d, 5); },
        defaultWaitMs, "the about box");
}

// Shows the about box (the host names the module, so it has its template)
// and closes it, pressing both link buttons first when asked. Messages
// posted to the box are handled in order, so the links are served before
// the close. Returns the result cell.
int16_t AboutRound(StandInHost& host, bool pressLinks) {
    host.access.moduleHandlesCode = 0;
    DialogAnswerer answerer([pressLinks](DialogAnswerer& a) {
        HWND d = WaitForAbout(a);
        if (pressLinks) {
            PressItem(d, 4);
            PressItem(d, 5);
        }
        PostCommand(d, IDCANCEL);
        WaitFor([d] { return IsGone(d); }, "the about box to close");
    });
    const int16_t cell = host.Call(0);
    answerer.Join();
    for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
    host.access.moduleHandlesCode = 1;  // filter calls find no instance: Start shows no dialog
    return cell;
}

}  // namespace

TEST(Soak, AThousandRunsAndAboutBoxesInOneLoad) {
    StandInHost host;
    ASSERT_TRUE(host.Load());
    host.SetDocument(Document::Pattern(16, 12, 3));
    Usage settled{}, earlyHigh{}, lateHigh{};
    size_t addresses = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(host.RunFilter(), 0);
        EXPECT_EQ(robust::DeliveryDamage(host, true), "");
        const bool links = round % 10 == 3;
        EXPECT_EQ(AboutRound(host, links), StandInHost::untouchedCell) << "the about box leaves the cell alone";
        addresses += links ? 2 : 0;
        EXPECT_EQ(host.openedAddresses.size(), addresses);

        // The handle probes cost windows of their own: only in the two
        // windows compared below and every tenth round between them.
        const bool probe = round <= settledRound + window || round >= rounds - window || round % 10 == 0;
        if (!probe) {
            EXPECT_EQ(host.liveBlocks.size(), settled.blocks);
            EXPECT_EQ(host.liveBytes(), settled.bytes);
            continue;
        }
        const Usage now = Measure(&host);
        if (std::getenv("OMBREL_SOAK_TRACE")) std::fprintf(stderr, "%d: %s\n", round, Describe(now).c_str());
        if (round == settledRound) settled = now;
        if (round >= settledRound) {
            // The host's own books are exact.
            EXPECT_EQ(now.blocks, settled.blocks);
            EXPECT_EQ(now.bytes, settled.bytes);
        }
        // Handles come and go with the answering thread and the platform's
        // own work, so they are compared as the highest of a window of
        // rounds: a leak of one handle in a hundred rounds shows as a rise.
        if (round >= settledRound && round < settledRound + window) earlyHigh = Highest(earlyHigh, now);
        if (round >= rounds - window) lateHigh = Highest(lateHigh, now);
    }
    std::printf("soak: %d filter runs and %d about boxes (%zu links opened)\n  round %d: %s\n"
                "  highest of rounds %d-%d: %s\n  highest of rounds %d-%d: %s\n",
                rounds, rounds, addresses, settledRound, Describe(settled).c_str(), settledRound,
                settledRound + window - 1, Describe(earlyHigh).c_str(), rounds - window, rounds - 1,
                Describe(lateHigh).c_str());
    // Wine's own service threads take a kernel handle now and then, which
    // can leave the next free entry a few places higher for a while; a
    // handle lost per round would move it up by hundreds of entries.
    constexpr uintptr_t handleStep = 4;  // kernel handle values go up in fours
    constexpr uintptr_t platformSlack = 8 * handleStep;
    EXPECT_LE(lateHigh.nextKernelHandle, earlyHigh.nextKernelHandle + platformSlack);
    EXPECT_LE(lateHigh.nextGdiEntry, earlyHigh.nextGdiEntry);
    EXPECT_LE(lateHigh.nextUserEntry, earlyHigh.nextUserEntry);
    for (const std::string& line : host.debugOutput) EXPECT_NE(line.rfind("MW:", 0), 0u) << line;
    host.Unload();
    EXPECT_EQ(robust::UnloadLeftovers(host), "");
}

// The probes above see a leak. GDI and USER entries come back from a free
// list, and the USER table is the whole session's, shared with every program
// of the prefix, so one entry kept may hide among those freed; more kept
// than a probe takes moves each next entry up whatever else runs. What the
// table shows after they are given back again depends on the other programs
// too, so it is not asked.
TEST(Soak, TheProbesSeeHandlesOfEachKindKept) {
    constexpr int kept = 64;
    const Usage before = Measure(nullptr);
    std::vector<HANDLE> events;
    std::vector<HBRUSH> brushes;
    std::vector<HWND> windows;
    for (int i = 0; i < kept; ++i) {
        events.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        brushes.push_back(CreateSolidBrush(RGB(4, 5, 6)));
        windows.push_back(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    }
    const Usage holding = Measure(nullptr);
    for (HANDLE e : events) CloseHandle(e);
    for (HBRUSH b : brushes) DeleteObject(b);
    for (HWND w : windows) DestroyWindow(w);
    SCOPED_TRACE("before: " + Describe(before) + "; with " + std::to_string(kept) + " of each kept: " + Describe(holding));
    EXPECT_GT(holding.nextKernelHandle, before.nextKernelHandle);
    EXPECT_GT(holding.nextGdiEntry, before.nextGdiEntry);
    EXPECT_GT(holding.nextUserEntry, before.nextUserEntry);
}

TEST(Soak, AboutBoxAllocationsRefusedOneAtATime) {
    int allocations = 0;
    {
        StandInHost host;
        ASSERT_TRUE(host.Load());
        EXPECT_EQ(AboutRound(host, true), StandInHost::untouchedCell);
        allocations = host.allocCalls;
        host.Unload();
        EXPECT_EQ(robust::UnloadLeftovers(host), "");
    }
    EXPECT_GT(allocations, 0) << "the link buttons take host memory";
    for (int k = 1; k <= allocations; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations) + " refused");
        StandInHost host;
        ASSERT_TRUE(host.Load());
        host.refusedAllocations.insert(k);
        const int16_t cell = AboutRound(host, true);
        EXPECT_NE(cell, 0) << "a refused block is contained and reported";
        EXPECT_EQ(host.liveBlocks.size(), 0u);
        // The module still serves the host afterwards.
        EXPECT_EQ(AboutRound(host, false), StandInHost::untouchedCell);
        EXPECT_EQ(host.RunFilter(), 0);
        host.Unload();
        EXPECT_EQ(robust::UnloadLeftovers(host), "");
    }
    std::printf("about box: %d allocations, each refused once\n", allocations);
}
