// The modal dialog call, the framework's shared procedure and the about box's
// end values, in-process: the plug-in's code linked into this program, the
// templates taken from the built DLL.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "dialogs/AboutBox.h"
#include "dialogs/DialogProcs.h"
#include "dialogs/ModalDialog.h"
#include "dialogs/ParametersDialog.h"
#include "host/ModuleInstance.h"

using namespace testhost;
using namespace dialogtest;

namespace {

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Ready());
        moduleInstance = plugin.module;  // where GetModuleInstance(0) finds the templates and strings
    }
    // Runs before the plugin member is destroyed, so the global does not outlive the library it
    // points to.
    void TearDown() override { moduleInstance = nullptr; }

    // Runs `show` on the test's thread, where the modal call blocks, while `script` answers from
    // the other one. `show` has to return a value, which is handed back after the script has ended
    // and its failures are reported.
    template <typename Show>
    auto Answered(DialogAnswerer::Script script, Show show) {
        DialogAnswerer answerer(std::move(script));
        auto result = show();
        answerer.Join();
        for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
        return result;
    }

    // Loaded when the fixture is constructed, before SetUp, and freed after TearDown.
    PluginLibrary plugin;
};

HWND WaitForAbout(DialogAnswerer& a) {
    return WaitForDialog(
        a.HostThread(), [](HWND d) { return GetDlgItem(d, 4) != nullptr; }, defaultWaitMs, "the about box");
}

}  // namespace

TEST_F(Framework, ShowModalDialogReturnsTheEndValue) {
    const int32_t result = Answered(AnswerParameters("100", "100"), [&] {
        return ShowModalDialog(plugin.module, 101, nullptr, &SetupDlgProc, 20 * 65536 + 40);
    });
    // 100 * 65536 + 100, the two values typed in. The dialog started from 20 and 40, so returning
    // its initial value would give 1310760 instead.
    EXPECT_EQ(result, 6553700);
    // This program has no manifest of its own: the lookup settled on "no
    // context of its own", and activation contexts are supported.
    EXPECT_NE(moduleActCtx, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(actCtxUnavailable);
}

TEST_F(Framework, AMissingTemplateShowsNothing) {
    // Cleared first, so a non-zero error afterwards must come from the call under test.
    SetLastError(0);
    EXPECT_EQ(ShowModalDialog(plugin.module, 999, nullptr, &SetupDlgProc, 0), -1);
    // Read directly after the call, before another platform call can overwrite it.
    EXPECT_NE(GetLastError(), 0u);  // the platform's own error is kept
    EXPECT_TRUE(DialogsOfThread(GetCurrentThreadId()).empty());
}

TEST_F(Framework, ShowParametersDialogIsOwnedByTheActiveWindow) {
    OwnerWindow owner({200, 150, 900, 700}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetForegroundWindow(owner.Get());
    SetActiveWindow(owner.Get());
    Pump();
    // ShowParametersDialog takes no owner argument, so the ownership and position checks mean
    // something only if this window really is the active one.
    ASSERT_EQ(GetActiveWindow(), owner.Get());
    const int32_t result = Answered(
        [&](DialogAnswerer& a) {
            HWND d = WaitForDialog(a.HostThread(), [](HWND w) { return GetDlgItem(w, 1000) != nullptr; });
            a.Check(GetWindow(d, GW_OWNER) == owner.Get(), "owned by the active window");
            const RECT r = WindowRect(d), o = WindowRect(owner.Get());
            // Half the spare on both axes: the owner is 700 x 550 at 200,150, so a 300 x 200
            // dialog would belong at 400,325.
            const POINT expected = {o.left + (o.right - o.left - (r.right - r.left)) / 2,
                                    o.top + (o.bottom - o.top - (r.bottom - r.top)) / 2};
            a.Check(r.left == expected.x && r.top == expected.y, "centred on the owner's window rectangle");
            // The low 16 bits of the packed number belong to item 1000 and the high 16 bits to
            // item 1001: 589831 is 9 * 65536 + 7.
            a.Check(ItemText(d, 1000) == "7" && ItemText(d, 1001) == "9", "shows the packed values");
            SetItemText(d, 1000, "0");
            PressItem(d, 1002);
            WaitFor([d] { return IsGone(d); }, "the dialog to end");
        },
        [&] { return ShowParametersDialog(plugin.module, 9 * 65536 + 7); });
    // The 0 typed into item 1000 replaces the low half, and the untouched 9 stays in the high
    // half, giving 589824.
    EXPECT_EQ(result, 9 * 65536);
}

TEST_F(Framework, AboutBoxEndValues) {
    using Action = std::function<void(DialogAnswerer&, HWND)>;
    // A command ends the box with its own number, and Escape arrives as command 2. Characters and
    // clicks end it with 0, so the end value tells the two routes apart.
    const struct {
        const char* name;
        Action act;
        int32_t endValue;
    } table[] = {
        {"Escape key: command 2", [](DialogAnswerer& a, HWND) { PostKey(a.HostThread(), VK_ESCAPE); }, 2},
        {"command 1", [](DialogAnswerer&, HWND d) { PostCommand(d, IDOK); }, 1},
        {"command 2", [](DialogAnswerer&, HWND d) { PostCommand(d, IDCANCEL); }, 2},
        {"character 27", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 27, 0); }, 0},
        {"character 13", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_CHAR, 13, 0); }, 0},
        {"click", [](DialogAnswerer&, HWND d) { PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, 0); }, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // A new object for each row, so no window handle or number is left over from the row
        // before.
        PIAboutBox box;
        const int32_t result = Answered(
            [&](DialogAnswerer& a) {
                HWND d = WaitForAbout(a);
                a.Check(currentDialog == &box, "the shown object is the current dialog");
                a.Check(box.GetDialogWindow() == d, "the object knows its window");
                row.act(a, d);
                WaitFor([d] { return IsGone(d); }, "the about box to close");
            },
            [&] { return box.ShowModal(0, "Generic About Box", 16000); });
        EXPECT_EQ(result, row.endValue);
        // The global is cleared when the box ends, whereas the object keeps its number and handle.
        // A non-null GetDialogWindow therefore does not mean that the box is open.
        EXPECT_EQ(currentDialog, nullptr);
        EXPECT_EQ(box.GetDialogId(), 16000);
        EXPECT_NE(box.GetDialogWindow(), nullptr);  // the old handle stays
    }
}

TEST_F(Framework, TheDialogNumberDoublesAsTheStringNumber) {
    // Only the low 16 bits name the template; the whole number names the string.
    char expected[256] = {};
    LoadStringA(plugin.module, 16000, expected, sizeof expected);
    PIAboutBox box;
    Answered(
        [&](DialogAnswerer& a) {
            HWND d = WaitForAbout(a);
            a.Check(ItemText(d, 3) == expected, "item 3 shows string 16000");
            PostCommand(d, IDCANCEL);
            WaitFor([d] { return IsGone(d); }, "the about box to close");
        },
        [&] { return box.ShowModal(0, "Generic About Box", 16000); });
}

TEST_F(Framework, GenericProcWithoutAnObject) {
    OwnerWindow owner({300, 200, 1000, 800}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const int32_t result = Answered(
        [&](DialogAnswerer& a) {
            HWND d = WaitForAbout(a);
            a.Check(currentDialog == nullptr, "no current dialog");
            // "Static" is the caption from the template; with no object to initialise the dialog,
            // string 16000 is never put there.
            a.Check(ItemText(d, 3) == "Static", "no initialisation ran");
            // Centred on the owner's client area, with the full caption button
            // (the about template has no system menu: two thirds of it).
            RECT client{};
            GetClientRect(owner.Get(), &client);
            // The client rectangle starts at 0,0 in its own coordinates, so its corner has to be
            // converted to screen coordinates before it is compared with a window rectangle.
            POINT tl{0, 0};
            ClientToScreen(owner.Get(), &tl);
            const RECT r = WindowRect(d);
            const int w = r.right - r.left, h = r.bottom - r.top;
            const int button = GetSystemMetrics(SM_CXSIZE);
            const int x = tl.x + (client.right - w) / 2 - (button - button / 3);
            const int y = tl.y + (client.bottom - h) / 3;
            a.Check(r.left == x && r.top == y, "centred on the parent's client area");
            // Character 27 and the click end the box when a PIAboutBox is shown; without an object
            // they must be ignored, as must command 4 and a command 2 that carries a notification
            // code.
            PostMessageA(d, WM_CHAR, 27, 0);
            PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            PostCommand(d, 4);
            PostCommand(d, IDCANCEL, 1);
            // Queued last, so all four messages have been handled once the focus has moved.
            Settle(d, 5, a.HostThread());
            a.Check(!IsGone(d), "keys, clicks and other commands do nothing");
            PostCommand(d, IDOK);
            WaitFor([d] { return IsGone(d); }, "the dialog to end");
        },
        [&] { return ShowModalDialog(plugin.module, 16000, owner.Get(), &GenericProc, 0); });
    // The number of the command that ended the dialog, which GenericProc returns even without an
    // object.
    EXPECT_EQ(result, 1);
}
