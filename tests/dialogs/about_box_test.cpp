// The about box through the real DLL's about selector, hosted by the stand-in
// host and answered from a second thread.
#include <gtest/gtest.h>

#include <atomic>

#include "DialogTestSupport.h"

using namespace testhost;
using namespace dialogtest;

namespace {

constexpr const char* fileListService = "Lumetra GetFileList Suite for Plug-ins";
// The cell's value before the about call. Being non-zero, it tells a cell left alone from one the
// plug-in set to 0.
constexpr int16_t hostCell = 1234;

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Load()) << "cannot load " << StandInHost::DefaultPluginPath();
        host.access.moduleHandlesCode = 0;  // the host names the plug-in's module
    }

    // Calls the about selector while `script` answers; returns the result cell.
    int16_t ShowAbout(DialogAnswerer::Script script) {
        // The answerer must exist before the call, because the call holds this thread for as long
        // as the box is open. Its failures are read after Join, when the script has finished, and
        // are reported from the test's own thread.
        DialogAnswerer answerer(std::move(script));
        const int16_t cell = host.Call(0, hostCell);
        answerer.Join();
        for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
        return cell;
    }

    // Waits for a dialog on the host's thread that has items 3, 4 and 5, so a script can use the
    // text and both link buttons as soon as this returns.
    static HWND WaitForAbout(DialogAnswerer& a) {
        return WaitForDialog(
            a.HostThread(), [](HWND d) { return GetDlgItem(d, 3) && GetDlgItem(d, 4) && GetDlgItem(d, 5); },
            defaultWaitMs, "the about box");
    }

    // One host serves a whole test: opened addresses, acquired services and refusals carry over
    // from one ShowAbout call to the next.
    StandInHost host;
};

}  // namespace

TEST_F(AboutBox, ShowsTheAboutTextCentredOnTheDesktop) {
    char expected[256] = {};
    // LoadStringA returns the length without the terminator. A text cut to fit this buffer would
    // give 255, so 178 also shows that the string is complete.
    ASSERT_EQ(LoadStringA(host.Module(), 16000, expected, sizeof expected), 178);
    const int16_t cell = ShowAbout([&](DialogAnswerer& a) {
        HWND d = WaitForAbout(a);
        a.Check(ItemText(d, 3) == expected, "item 3 shows string 16000, not '" + ItemText(d, 3) + "'");
        // No window is active on the host's thread: the desktop's client area
        // is the reference; no system menu, so two thirds of a caption button.
        RECT desk{};
        GetClientRect(GetDesktopWindow(), &desk);
        const RECT r = WindowRect(d);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int button = GetSystemMetrics(SM_CXSIZE);
        // For example, with an 18 pixel button the shift is 18 - 6 = 12. A 300 x 200 box on a 1280
        // x 1024 desktop then lands at x = 490 - 12 = 478 and y = 824 / 3 = 274, with both
        // divisions truncating.
        const int adj = button - button / 3;
        const int x = (desk.right - w) / 2 - adj, y = (desk.bottom - h) / 3;
        a.Check(r.left == x && r.top == y, "about box at " + std::to_string(r.left) + "," + std::to_string(r.top) +
                                               ", want " + std::to_string(x) + "," + std::to_string(y));
        PostKey(a.HostThread(), VK_ESCAPE);
        WaitFor([d] { return IsGone(d); }, "the about box to close");
    });
    EXPECT_EQ(cell, hostCell);  // the about call leaves the result cell alone
    EXPECT_TRUE(host.openedAddresses.empty());
}

TEST_F(AboutBox, LinkButtonsOpenTheirCaptionsAndLeaveTheBoxOpen) {
    // Filled on the answerer's thread and compared after ShowAbout has joined it.
    std::string main, partner;
    const int16_t cell = ShowAbout([&](DialogAnswerer& a) {
        HWND d = WaitForAbout(a);
        main = ItemText(d, 4);
        partner = ItemText(d, 5);
        PressItem(d, 4);
        PressItem(d, 5);
        PostMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);  // as a click on the button itself
        // The focus move is queued behind the presses, so once it has happened they have been
        // handled, and a box that closes on a link would already be gone.
        Settle(d, 5, a.HostThread());
        a.Check(!IsGone(d), "the box stays open after its links");
        PostCommand(d, IDCANCEL);
        WaitFor([d] { return IsGone(d); }, "the about box to close");
    });
    EXPECT_EQ(cell, hostCell);
    // One address for each press, in the order of the presses. The captions carry no scheme, so
    // the prefix is expected to be added when a link is opened.
    EXPECT_EQ(host.openedAddresses,
              (std::vector<std::string>{"http://" + main, "http://" + partner, "http://" + main}));
    EXPECT_EQ(main, "www.corvane.com");
    EXPECT_EQ(partner, "partners.corvane.com");
    int acquisitions = 0;
    // Each match adds 1, so three link presses that acquired the service anew each time would give
    // 3.
    for (const auto& s : host.acquired) acquisitions += s.name == fileListService && s.version == 4;
    EXPECT_EQ(acquisitions, 1);  // acquired on first use, then kept
}

TEST_F(AboutBox, ClosesOnKeysCommandsAndClicksOnly) {
    using Action = std::function<void(DialogAnswerer&, HWND)>;
    // Two rows pin down details: 0x120D must close the box because its low byte is 13, and command
    // 2 must be ignored when it comes with a non-zero notification code.
    const struct {
        const char* name;
        Action act;
        bool closes;
    } table[] = {
        {"Escape key", [](DialogAnswerer& a, HWND) { PostKey(a.HostThread(), VK_ESCAPE); }, true},
        {"command 1", [](DialogAnswerer&, HWND d) { PostCommand(d, IDOK); }, true},
        {"command 2", [](DialogAnswerer&, HWND d) { PostCommand(d, IDCANCEL); }, true},
        {"character 27", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 27, 0); }, true},
        {"character 13", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 13, 0); }, true},
        {"character 13 with high bits", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 0x120D, 0); }, true},
        {"click on the dialog", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, 0); }, true},
        {"close request", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, true},
        {"command 2, notification 1", [](DialogAnswerer&, HWND d) { PostCommand(d, IDCANCEL, 1); }, false},
        {"command 3", [](DialogAnswerer&, HWND d) { PostCommand(d, 3); }, false},
        {"character a", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 'a', 0); }, false},
        {"right click", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_RBUTTONDOWN, MK_RBUTTON, 0); }, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const int16_t cell = ShowAbout([&](DialogAnswerer& a) {
            HWND d = WaitForAbout(a);
            row.act(a, d);
            if (row.closes) {
                WaitFor([d] { return IsGone(d); }, "the about box to close");
                return;
            }
            // An ignored message leaves nothing to wait for. The focus move proves that it was
            // handled before the box is found still open; command 2, itself a closing row of the
            // table, then ends the call.
            Settle(d, 5, a.HostThread());
            a.Check(!IsGone(d), "the box stays open");
            PostCommand(d, IDCANCEL);
            WaitFor([d] { return IsGone(d); }, "the about box to close");
        });
        EXPECT_EQ(cell, hostCell);
        EXPECT_TRUE(host.openedAddresses.empty());
    }
}

TEST_F(AboutBox, ARefusedFileListServiceIsReportedAfterTheBoxCloses) {
    // Makes the host answer requests for this service with -1235, a value that cannot be mistaken
    // for the untouched hostCell.
    host.refusedServices[fileListService] = -1234 - 1;
    const int16_t cell = ShowAbout([&](DialogAnswerer& a) {
        HWND d = WaitForAbout(a);
        PressItem(d, 4);
        Settle(d, 5, a.HostThread());
        a.Check(!IsGone(d), "the box survives the failure");
        PressItem(d, 5);
        // Waits on item 4 this time: the focus already went to 5 after the first press, so another
        // wait for 5 could end before the second press was handled.
        Settle(d, 4, a.HostThread());
        a.Check(!IsGone(d), "the box survives a second failure");
        PostKey(a.HostThread(), VK_ESCAPE);
        WaitFor([d] { return IsGone(d); }, "the about box to close");
    });
    EXPECT_EQ(cell, -1235);  // the host's own code, passed on
    EXPECT_TRUE(host.openedAddresses.empty());

    // The failure is not carried over: with the service offered again the
    // next about call opens the link and leaves the cell alone.
    host.refusedServices.clear();
    const int16_t next = ShowAbout([&](DialogAnswerer& a) {
        HWND d = WaitForAbout(a);
        PressItem(d, 4);
        PostCommand(d, IDCANCEL);
        WaitFor([d] { return IsGone(d); }, "the about box to close");
    });
    EXPECT_EQ(next, hostCell);
    // The list was never cleared, so a single entry also confirms that the two refused presses
    // added nothing.
    EXPECT_EQ(host.openedAddresses, (std::vector<std::string>{"http://www.corvane.com"}));
}

TEST_F(AboutBox, NoModuleInstanceShowsNothing) {
    host.access.moduleHandlesCode = 1;  // refused: the plug-in cannot find its resources
    std::atomic<bool> returned{false};
    // Does not use ShowAbout, because the flag has to be set between the return of the call and
    // the Join.
    DialogAnswerer answerer([&](DialogAnswerer& a) {
        // Ends on whichever comes first, the return of the call or a dialog on the host's thread;
        // the check below then tells which it was.
        WaitFor([&] { return returned.load() || !DialogsOfThread(a.HostThread()).empty(); }, "the about call");
        a.Check(returned.load(), "no dialog may be shown without the module's resources");
    });
    const int16_t cell = host.Call(0, hostCell);
    // Set before Join: the script is waiting for this flag, and joining first would leave it
    // waiting until its time runs out.
    returned = true;
    answerer.Join();
    for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
    // The missing module is not reported as an error: the cell keeps the value it had.
    EXPECT_EQ(cell, hostCell);
}
