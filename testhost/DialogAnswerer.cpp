#include "testhost/DialogAnswerer.h"


namespace testhost {

namespace {

// Both the pause between tries and the unit timeouts are counted in: the default 5000 ms is 500
// sleeps.
constexpr int pollMs = 10;

// The answering thread's wake (DialogAnswerer::Wake), which its waits wait
// on between polls; none on other threads.
thread_local HANDLE answererWake = nullptr;

// One pause between two looks at a condition: until the next poll, or
// sooner when the answerer is woken. It counts as the time it took, at
// most a poll's (the process stopped meanwhile waited for nothing) and at
// least a millisecond, so that wakes without end still let a bounded wait
// end.
int Pause() {
    if (!answererWake) {
        Sleep(pollMs);
        return pollMs;
    }
    const DWORD before = GetTickCount();
    WaitForSingleObject(answererWake, pollMs);
    const DWORD took = GetTickCount() - before;
    return took < 1 ? 1 : took > static_cast<DWORD>(pollMs) ? pollMs : static_cast<int>(took);
}

bool IsDialogClass(HWND window) {
    // A longer class name is cut to 15 characters, which still cannot equal the six of a dialog's
    // class.
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == "#32770";
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsDialogClass(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    // TRUE keeps the enumeration going, so nested dialogs are collected as well.
    return TRUE;
}

}  // namespace

std::vector<HWND> DialogsOfThread(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(thread, &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void WaitFor(const std::function<bool()>& condition, const char* what, int timeoutMs) {
    // Counted in polls, not read off a clock: time the process spends
    // stopped (the render command suspended with Ctrl-Z) is no time it
    // waited, and the thread that makes the condition true was stopped too.
    for (int waited = 0; !condition(); waited += Pause())
        if (waited >= timeoutMs) throw AnswerFailure{std::string("timed out waiting for ") + what};
}

HWND WaitForDialog(DWORD thread, const std::function<bool(HWND)>& accept, int timeoutMs, const char* what) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            // The windows are listed afresh on each poll, since the dialog may not exist yet when
            // the wait begins.
            for (HWND d : DialogsOfThread(thread))
                if (!accept || accept(d)) {
                    found = d;
                    return true;
                }
            return false;
        },
        what, timeoutMs);
    return found;
}

HWND WaitForOwnedDialog(DWORD thread, HWND owner, int timeoutMs) {
    return WaitForDialog(
        thread, [owner](HWND d) { return GetWindow(d, GW_OWNER) == owner; }, timeoutMs, "a dialog of the dialog");
}

// A hidden window counts as gone, matching DialogsOfThread, which lists visible ones.
bool IsGone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

std::string WindowTextA(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::wstring WindowTextW(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

std::string ItemText(HWND dialog, int item) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    // The call fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

void SetItemText(HWND dialog, int item, const std::string& text) {
    // Sent, not posted: the control has taken the text before this returns, so the pointer stays
    // valid and a following PressItem acts on the new text.
    SendMessageA(GetDlgItem(dialog, item), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void PressItem(HWND dialog, int item) {
    // Posted, because the button's handler may open a nested modal dialog, and a send would block
    // the script until that closed.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, item)));
}

void PostCommand(HWND dialog, int item, int notification) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, notification), 0);
}

void PostKey(DWORD thread, UINT virtualKey) {
    HWND target = nullptr;
    WaitFor([&] { return (target = FocusOf(thread)) != nullptr; }, "a window with the keyboard focus");
    const UINT scan = MapVirtualKeyA(virtualKey, 0);
    PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    // The low word is the repeat count, the scan code starts at bit 16, and bits 30 and 31 mark a
    // release. For scan code 0x1C the two values are 0x001C0001 and 0xC01C0001.
    PostMessageA(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

DialogAnswerer::DialogAnswerer(Script script)
    : hostThread_(GetCurrentThreadId()), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    thread_ = std::thread([this, script] {
        answererWake = wake_;
        try {
            script(*this);
        } catch (const AnswerFailure& f) {
            failures_.push_back(f.what);
        } catch (...) {
            failures_.push_back("the answering script failed");
        }
        if (!failures_.empty()) Rescue();
    });
}

DialogAnswerer::~DialogAnswerer() {
    Join();
    if (wake_) CloseHandle(wake_);
}

void DialogAnswerer::Wake() {
    if (wake_) SetEvent(wake_);
}

void DialogAnswerer::Join() {
    if (thread_.joinable()) thread_.join();
}

void DialogAnswerer::Check(bool condition, const std::string& what) {
    if (!condition) failures_.push_back(what);
}

void DialogAnswerer::Rescue() {
    // Message boxes take 1, the parameters dialog its CANCEL (1003), the about
    // box 2; each ignores the others' numbers. Nested boxes go first.
    for (int round = 0; round < 50; ++round) {
        const auto open = DialogsOfThread(hostThread_);
        if (open.empty()) return;
        for (HWND d : open) {
            PostCommand(d, IDOK);
            PostCommand(d, 1003);
            PostCommand(d, IDCANCEL);
        }
        Sleep(100);
    }
}

DialogAnswerer::Script AnswerParameters(const std::string& amount, const std::string& size, bool cancel) {
    // Captured by value, because the script runs after this function has returned.
    return [amount, size, cancel](DialogAnswerer& a) {
        HWND dialog = WaitForDialog(
            a.HostThread(), [](HWND d) { return GetDlgItem(d, 1000) && GetDlgItem(d, 1002); }, defaultWaitMs,
            "the parameters dialog");
        if (cancel) {
            PressItem(dialog, 1003);
        } else {
            SetItemText(dialog, 1000, amount);
            SetItemText(dialog, 1001, size);
            PressItem(dialog, 1002);
        }
        // A dialog that refuses the input stays open, so the wait times out and the script fails.
        WaitFor([dialog] { return IsGone(dialog); }, "the parameters dialog to close");
    };
}

}  // namespace testhost
