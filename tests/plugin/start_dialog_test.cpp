// The Start call through the real DLL with the real parameters dialog, the
// host naming the plug-in's module so the dialog can be shown. A second
// thread answers it as a user would; the run must render exactly what the
// user confirmed, and nothing at all when the answer is no usable pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/robust/HostChecks.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/StandInHost.h"

using namespace testhost;
namespace L = testhost::layout;

namespace {

constexpr int amountItem = 1000, sizeItem = 1001, okItem = 1002, cancelItem = 1003;

// One press of OK: the fields are typed first unless null. `warns` says the
// dialog must answer with its warning box (which is then dismissed) and stay.
struct Entry {
    const char *amount = nullptr, *size = nullptr;
    bool warns = false;
};

struct Shown {
    const char *amount, *size;
};

HWND WaitForParameters(DialogAnswerer& a) {
    return WaitForDialog(
        a.HostThread(), [](HWND d) { return GetDlgItem(d, amountItem) && GetDlgItem(d, okItem); }, defaultWaitMs,
        "the parameters dialog");
}

// Checks what the dialog shows, presses OK once per entry, and CANCEL at the
// end when `cancel` is set (after entries that all warned).
DialogAnswerer::Script Answer(Shown shown, std::vector<Entry> entries, bool cancel) {
    return [=](DialogAnswerer& a) {
        HWND d = WaitForParameters(a);
        a.Check(ItemText(d, amountItem) == shown.amount, "amount field shows '" + ItemText(d, amountItem) + "'");
        a.Check(ItemText(d, sizeItem) == shown.size, "size field shows '" + ItemText(d, sizeItem) + "'");
        for (const Entry& e : entries) {
            if (e.amount) SetItemText(d, amountItem, e.amount);
            if (e.size) SetItemText(d, sizeItem, e.size);
            PressItem(d, okItem);
            if (!e.warns) break;
            HWND box = WaitForOwnedDialog(a.HostThread(), d);
            PressItem(box, IDOK);
            WaitFor([box] { return IsGone(box); }, "the warning to close");
            a.Check(!IsGone(d), "the dialog stays open after its warning");
        }
        if (cancel) PressItem(d, cancelItem);
        WaitFor([d] { return IsGone(d); }, "the parameters dialog to close");
    };
}

struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool cancel;
    int32_t amount, size;  // what renders; 0: nothing may render
    Shown next;            // what the next Start's dialog shows
};

// Runs one Start with `script` answering the dialog; returns the result cell.
int16_t StartAnswered(StandInHost& host, DialogAnswerer::Script script) {
    host.Filter().PutRect16(L::outRect, {1, 2, 3, 4});
    DialogAnswerer answerer(std::move(script));
    const int16_t result = host.Call(3);
    answerer.Join();
    for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
    return result;
}

}  // namespace

TEST(StartWithDialog, RendersWhatTheUserConfirms) {
    const Shown fresh{"40", "20"};
    const Case cases[] = {
        {"OK on the values a fresh load shows", {{}}, false, 40, 20, {"40", "20"}},
        {"the user's answer", {{"70", "35"}}, false, 70, 35, {"70", "35"}},
        {"100 and 100", {{"100", "100"}}, false, 100, 100, {"100", "100"}},
        {"CANCEL", {}, true, 0, 0, {"40", "20"}},
        {"CANCEL after typing: nothing is stored",
         {{"abc", "20", true}, {"77", "", true}}, true, 0, 0, {"40", "20"}},
        {"amount 0 with size 20: refused, and kept for the next dialog", {{"0", "20"}}, false, 0, 0, {"0", "20"}},
        {"size 0: refused, and kept", {{"40", "0"}}, false, 0, 0, {"40", "0"}},
        {"letters in the amount, then corrected", {{"abc", "20", true}, {"55", "30"}}, false, 55, 30, {"55", "30"}},
        {"size 101, then corrected", {{"40", "101", true}, {"40", "12"}}, false, 40, 12, {"40", "12"}},
        {"amount 101, then CANCEL", {{"101", "20", true}}, true, 0, 0, {"40", "20"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHost host;
        ASSERT_TRUE(host.Load()) << "cannot load " << StandInHost::DefaultPluginPath();
        host.access.moduleHandlesCode = 0;  // the host names the plug-in's module: the dialog is shown
        host.SetDocument(Document::Pattern(40, 30, 3));
        host.Call(1);
        host.Call(2);

        const int16_t result = StartAnswered(host, Answer(fresh, c.entries, c.cancel));
        EXPECT_EQ(host.Filter().GetRect16(L::outRect), (HostRect{0, 0, 0, 0})) << "the output request is withdrawn";
        if (c.amount) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(host.requestDataCalls, 1);
            const std::vector<uint8_t> expected = robust::ReferenceRendering(host, c.amount, c.size);
            EXPECT_NE(expected, host.Delivered().storageAsDelivered) << "the drops change the picture";
            EXPECT_TRUE(host.Delivered().storage == expected)
                << "pixels differ from the reference engine's at " << c.amount << "/" << c.size;
        } else {
            EXPECT_EQ(result, StandInHost::untouchedCell) << "no error code: the cell is kept";
            EXPECT_EQ(host.requestDataCalls, 0);
            EXPECT_EQ(host.cancelTestCalls, 0);
            EXPECT_TRUE(host.Delivered().storage.empty());
        }

        // The next Start shows what this one stored; it is cancelled.
        const int requestsBefore = host.requestDataCalls;
        EXPECT_EQ(StartAnswered(host, Answer(c.next, {}, true)), StandInHost::untouchedCell);
        EXPECT_EQ(host.requestDataCalls, requestsBefore);
        EXPECT_EQ(host.Filter().GetRect16(L::outRect), (HostRect{0, 0, 0, 0}));
    }
}
