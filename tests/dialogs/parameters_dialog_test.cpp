// The parameters dialog: the real template and the real exported procedure
// of the DLL, shown modally on this thread and answered from a second one.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"

using namespace testhost;
using namespace dialogtest;

namespace {

// The template numbers its own buttons 1002 and 1003, apart from the standard IDOK (1) and
// IDCANCEL (2), so a standard command reaching the dialog is not a press of either button.
constexpr int amountItem = 1000, sizeItem = 1001, okItem = 1002, cancelItem = 1003;

// Each test hands Run a script; the script finds the dialog with WaitForParameters, works its
// controls and must bring the dialog to an end, because Run stays inside the modal call until
// then.
class ParametersDialog : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so no dialog is tried without
    // the template and procedure.
    void SetUp() override { ASSERT_TRUE(plugin.Ready()) << "cannot load the plug-in's dialog procedures"; }

    // Shows dialog 101 as the filter run does and returns its end value; the
    // answerer's failures are reported as test failures.
    INT_PTR Run(LPARAM packed, DialogAnswerer::Script script, HWND owner = nullptr) {
        // Must exist before the next call, which blocks this thread until the dialog ends; nothing
        // started after it could answer the dialog.
        DialogAnswerer answerer(std::move(script));
        const INT_PTR result = DialogBoxParamA(plugin.module, MAKEINTRESOURCEA(101), owner, plugin.setupProc, packed);
        // Joined before the failures are read, so the script has finished adding to them. It also
        // lets scripts capture the test's locals by reference, since Run does not return while the
        // script is running.
        answerer.Join();
        for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
        return result;
    }

    static HWND WaitForParameters(DialogAnswerer& a) {
        // A dialog counts as the parameters dialog when it holds item 1000, which tells it from a
        // warning box on the same thread.
        return WaitForDialog(
            a.HostThread(), [](HWND d) { return GetDlgItem(d, amountItem) != nullptr; }, defaultWaitMs,
            "the parameters dialog");
    }

    // gtest builds a new fixture for each test, so each test has its own plug-in object, alive
    // through all of that test's runs.
    PluginLibrary plugin;
};

// Waits for the warning box over `dialog`, checks it and dismisses it.
void ExpectWarningAndDismiss(DialogAnswerer& a, HWND dialog) {
    HWND box = WaitForOwnedDialog(a.HostThread(), dialog);
    a.Check(WindowTextW(box) == AsShownFromCodePage936(warningTitle), "warning title");
    // 0xFFFF is the identifier a message box gives its text control.
    a.Check(WindowTextW(GetDlgItem(box, 0xFFFF)) == AsShownFromCodePage936(warningText), "warning text");
    // Exclamation icon and a single OK button (style 0x30).
    HWND ok = GetDlgItem(box, IDOK);
    a.Check(ok && IsWindowVisible(ok), "the warning has an OK button");
    for (int other : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        // A button may be absent or merely hidden; either way the user is not offered it.
        HWND button = GetDlgItem(box, other);
        a.Check(!button || !IsWindowVisible(button), "the warning has no button " + std::to_string(other));
    }
    HWND icon = GetDlgItem(box, 0x440);
    a.Check(icon && IsWindowVisible(icon), "the warning shows an icon");
    PressItem(box, IDOK);
    // Until the box is gone the dialog has not got the focus back, and a later wait for a second
    // warning could find this one.
    WaitFor([box] { return IsGone(box); }, "the warning to close");
}

}  // namespace

TEST_F(ParametersDialog, ShowsThePackedValuesWithTheFocusOnTheAmount) {
    // The amount is the low 16 bits and the size the high 16: 20 * 65536 + 40 shows amount 40 and
    // size 20. Read as signed, the half 0xFFFF would show -1 instead of 65535.
    const struct {
        LPARAM packed;
        const char *amount, *size;
    } table[] = {
        {20 * 65536 + 40, "40", "20"},
        {0, "0", "0"},
        {100 * 65536 + 100, "100", "100"},
        {static_cast<LPARAM>(0xFFFF0001u), "1", "65535"},  // both halves unsigned
        {static_cast<LPARAM>(0xFFFFFFFFu), "65535", "65535"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.amount + std::string("/") + row.size);
        const INT_PTR result = Run(row.packed, [&](DialogAnswerer& a) {
            HWND d = WaitForParameters(a);
            a.Check(ItemText(d, amountItem) == row.amount, "amount field shows " + ItemText(d, amountItem));
            a.Check(ItemText(d, sizeItem) == row.size, "size field shows " + ItemText(d, sizeItem));
            // Waited for rather than checked once, since the dialog can be found from the other
            // thread before its focus is set.
            WaitFor([&] { return FocusOf(a.HostThread()) == GetDlgItem(d, amountItem); }, "the focus on the amount");
            PressItem(d, cancelItem);
        });
        EXPECT_EQ(result, -1);
    }
}

TEST_F(ParametersDialog, ValidatesBothFieldsInOrder) {
    // Each row types the fields and presses OK; a bad field gives the warning
    // and the focus back to that field, with the text left as typed.
    const struct {
        // Both fields accept 0 to 100, ends included, and the amount is judged first. The text is
        // read as a number, so "+7" with "007" gives 7 * 65536 + 7 = 458759.
        const char *amount, *size;
        int failingItem;  // 0: accepted
        INT_PTR endValue;
    } table[] = {
        {"", "20", amountItem, 0},
        {"abc", "20", amountItem, 0},
        {"-5", "20", amountItem, 0},
        {"101", "20", amountItem, 0},
        {"abc", "101", amountItem, 0},  // the size is not examined
        {"40", "101", sizeItem, 0},
        {"40", "", sizeItem, 0},
        {"40", "-1", sizeItem, 0},
        {"0", "0", 0, 0},
        {"100", "100", 0, 6553700},
        {"0", "20", 0, 20 * 65536},
        {"40", "20", 0, 20 * 65536 + 40},
        {"+7", "007", 0, 7 * 65536 + 7},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string("amount '") + row.amount + "' size '" + row.size + "'");
        const INT_PTR result = Run(20 * 65536 + 40, [&](DialogAnswerer& a) {
            HWND d = WaitForParameters(a);
            SetItemText(d, amountItem, row.amount);
            SetItemText(d, sizeItem, row.size);
            // Park the focus elsewhere, so that where it ends up is the dialog's doing.
            Settle(d, cancelItem, a.HostThread());
            PressItem(d, okItem);
            // An accepted row ends the dialog by itself, so the script stops here; a refused one
            // goes on to the warning and must cancel.
            if (!row.failingItem) {
                WaitFor([d] { return IsGone(d); }, "the dialog to end");
                return;
            }
            ExpectWarningAndDismiss(a, d);
            WaitFor([&] { return FocusOf(a.HostThread()) == GetDlgItem(d, row.failingItem); },
                    "the focus on the failing field");
            a.Check(!IsGone(d), "the dialog stays open");
            a.Check(ItemText(d, amountItem) == row.amount && ItemText(d, sizeItem) == row.size,
                    "the fields keep what was typed");
            PressItem(d, cancelItem);
        });
        // For refused rows endValue is not used: the run ends through the cancel button, hence -1.
        EXPECT_EQ(result, row.failingItem ? -1 : row.endValue);
    }
}

// Every OK checks again from the amount on, so the size 500 stays unreported while the amount is
// "abc" and gets its own warning once the amount is 55. The final 66 and 55 pack to 4325431.
TEST_F(ParametersDialog, ABadSizeIsFoundAfterTheAmountIsMended) {
    const INT_PTR result = Run(20 * 65536 + 40, [&](DialogAnswerer& a) {
        HWND d = WaitForParameters(a);
        SetItemText(d, amountItem, "abc");
        SetItemText(d, sizeItem, "500");
        PressItem(d, okItem);
        ExpectWarningAndDismiss(a, d);
        WaitFor([&] { return FocusOf(a.HostThread()) == GetDlgItem(d, amountItem); }, "the focus on the amount");
        SetItemText(d, amountItem, "55");
        PressItem(d, okItem);
        ExpectWarningAndDismiss(a, d);
        WaitFor([&] { return FocusOf(a.HostThread()) == GetDlgItem(d, sizeItem); }, "the focus on the size");
        SetItemText(d, sizeItem, "66");
        PressItem(d, okItem);
        WaitFor([d] { return IsGone(d); }, "the dialog to end");
    });
    EXPECT_EQ(result, 66 * 65536 + 55);
}

TEST_F(ParametersDialog, CancelEndsWithMinusOneWhateverTheFieldsHold) {
    // Both acceptable and unacceptable texts are tried, to show that cancelling does not validate.
    for (const char* amount : {"abc", "", "50", "999"}) {
        SCOPED_TRACE(amount);
        const INT_PTR result = Run(20 * 65536 + 40, [&](DialogAnswerer& a) {
            HWND d = WaitForParameters(a);
            SetItemText(d, amountItem, amount);
            SetItemText(d, sizeItem, amount);
            PressItem(d, cancelItem);
            WaitFor([d] { return IsGone(d); }, "the dialog to end");
            a.Check(DialogsOfThread(a.HostThread()).empty(), "no warning was shown");
        });
        EXPECT_EQ(result, -1);
    }
}

TEST_F(ParametersDialog, StandardCommandsEnterEscapeAndCloseLeaveItOpen) {
    const INT_PTR result = Run(20 * 65536 + 40, [&](DialogAnswerer& a) {
        HWND d = WaitForParameters(a);
        // The keys posted below are meant for the edit field, so it must hold the focus first.
        WaitFor([&] { return FocusOf(a.HostThread()) == GetDlgItem(d, amountItem); }, "the focus on the amount");
        PostCommand(d, IDOK);
        PostCommand(d, IDCANCEL);
        PressItem(d, IDOK);
        // The dialog manager turns Enter and Escape into commands, normally IDOK and IDCANCEL, and
        // closing the window also arrives as IDCANCEL.
        PostKey(a.HostThread(), VK_RETURN);  // in the edit field
        PostKey(a.HostThread(), VK_ESCAPE);
        PostMessageA(d, WM_CLOSE, 0, 0);
        PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Posting returns at once, so this step stands between the posted messages and the checks,
        // which could otherwise look at the dialog too early.
        Settle(d, sizeItem, a.HostThread());
        a.Check(!IsGone(d), "the dialog is still open");
        // The one dialog left is the parameters dialog itself; a warning box would make two.
        a.Check(DialogsOfThread(a.HostThread()).size() == 1, "no warning was shown");
        a.Check(ItemText(d, amountItem) == "40", "the amount is untouched");
        PressItem(d, cancelItem);
    });
    EXPECT_EQ(result, -1);
}

TEST_F(ParametersDialog, IsCentredOnItsOwnersWindowRectangle) {
    // First learn the dialog's size from a run centred on the desktop.
    RECT dialogRect{};
    Run(20 * 65536 + 40, [&](DialogAnswerer& a) {
        HWND d = WaitForParameters(a);
        dialogRect = WindowRect(d);
        const RECT desk = WindowRect(GetDesktopWindow());
        const LONG dw = dialogRect.right - dialogRect.left, dh = dialogRect.bottom - dialogRect.top;
        a.Check(dialogRect.left == desk.left + (desk.right - desk.left - dw) / 2 &&
                    dialogRect.top == desk.top + (desk.bottom - desk.top - dh) / 2,
                "without an owner the dialog is centred on the desktop window");
        PressItem(d, cancelItem);
    });
    const LONG dw = dialogRect.right - dialogRect.left, dh = dialogRect.bottom - dialogRect.top;
    // Stops here if the first run measured nothing, as every row below is built from dw and dh.
    ASSERT_GT(dw, 0);

    // The expected corner is the owner's corner plus half the spare room, truncated toward zero.
    // For the large owner that is 100 + 400 / 2 = 300 and 80 + 300 / 2 = 230; for the odd one 10 +
    // 7 / 2 = 13 and 20 + 5 / 2 = 22. An owner smaller than the dialog gives a negative half, and
    // the result is not pulled back onto the screen.
    const struct {
        const char* name;
        RECT owner;
        POINT expected;  // dialog's top-left
    } table[] = {
        {"large owner", {100, 80, 100 + dw + 400, 80 + dh + 300}, {300, 230}},
        {"odd spare", {10, 20, 10 + dw + 7, 20 + dh + 5}, {13, 22}},
        {"owner 3 smaller", {400, 300, 400 + dw - 3, 300 + dh - 3}, {399, 299}},  // -3/2 truncates to -1
        {"tiny owner", {50, 40, 150, 90}, {50 + (100 - dw) / 2, 40 + (50 - dh) / 2}},
        {"near the screen's edge", {-20, -10, 40, 30}, {-20 + (60 - dw) / 2, -10 + (40 - dh) / 2}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        OwnerWindow owner(row.owner);
        ASSERT_NE(owner.Get(), nullptr);
        // The expected corners hold only if the system created the owner with the rectangle asked
        // for, so its left and right edges are confirmed first.
        const RECT ownerRect = WindowRect(owner.Get());
        ASSERT_EQ(ownerRect.left, row.owner.left);
        ASSERT_EQ(ownerRect.right, row.owner.right);
        Run(
            20 * 65536 + 40,
            [&](DialogAnswerer& a) {
                HWND d = WaitForParameters(a);
                const RECT r = WindowRect(d);
                a.Check(r.left == row.expected.x && r.top == row.expected.y,
                        "dialog at " + std::to_string(r.left) + "," + std::to_string(r.top));
                // Centring may only move the dialog; its size must match the one measured without
                // an owner.
                a.Check(r.right - r.left == dw && r.bottom - r.top == dh, "size unchanged");
                PressItem(d, cancelItem);
            },
            owner.Get());
    }
}
