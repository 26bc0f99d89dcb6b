#pragma once
// Answers the plug-in's dialogs from a second thread, as a person at the
// screen would: it waits (bounded) for a dialog of the host's thread to
// appear, reads and types into its items and presses its buttons by posting
// messages, so the host's thread stays free to run the modal loop.
//
// A script that fails (a window that does not appear in time, a check that
// does not hold) is recorded, and every dialog still open on the host's
// thread is then closed by force, so a test fails instead of hanging.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testhost {

constexpr int defaultWaitMs = 5000;

// Thrown inside a script by the waits below; the answerer catches it.
struct AnswerFailure {
    std::string what;
};

// ---- window helpers, usable from any thread
// Visible dialog windows (class "#32770") created by `thread`, top-level.
std::vector<HWND> DialogsOfThread(DWORD thread);
// The first visible dialog of `thread` that `accept` takes (any, when empty);
// throws AnswerFailure after `timeoutMs`.
HWND WaitForDialog(DWORD thread, const std::function<bool(HWND)>& accept = {}, int timeoutMs = defaultWaitMs,
                   const char* what = "a dialog");
// A message box (or other dialog) owned by `owner`.
HWND WaitForOwnedDialog(DWORD thread, HWND owner, int timeoutMs = defaultWaitMs);
// Polls `condition` until it holds; throws AnswerFailure with `what` when it
// still does not after polls that slept `timeoutMs` in all (time spent
// between polls, the process stopped, is not counted). In an answerer's
// script its Wake also ends a pause, which counts as the time it took.
void WaitFor(const std::function<bool()>& condition, const char* what, int timeoutMs = defaultWaitMs);
bool IsGone(HWND window);
std::string WindowTextA(HWND window);
std::wstring WindowTextW(HWND window);
std::string ItemText(HWND dialog, int item);
// The window that has the keyboard focus in `thread`.
HWND FocusOf(DWORD thread);
// Types `text` into an item (replaces its text).
void SetItemText(HWND dialog, int item, const std::string& text);
// Presses a button the way the dialog manager reports it: WM_COMMAND with
// BN_CLICKED and the button's window, posted.
void PressItem(HWND dialog, int item);
// Posts a raw command (item, notification code, no control window).
void PostCommand(HWND dialog, int item, int notification = 0);
// Posts a key press (WM_KEYDOWN/WM_KEYUP) to the window that has the focus,
// so it passes through the modal loop's dialog-key handling. Waits (bounded)
// for the thread to have the focus.
void PostKey(DWORD thread, UINT virtualKey);

// ---- the answerer
class DialogAnswerer {
public:
    using Script = std::function<void(DialogAnswerer&)>;
    // Starts `script` on a second thread at once; the host is the calling thread.
    explicit DialogAnswerer(Script script);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    DWORD HostThread() const { return hostThread_; }
    // Waits for the script to end (bounded by the script's own waits).
    void Join();
    // What went wrong, empty when the script ran through. Call after Join.
    const std::vector<std::string>& Failures() const { return failures_; }
    // Inside a script: record a failed check and go on.
    void Check(bool condition, const std::string& what);
    // Closes every dialog still open on the host's thread.
    void Rescue();
    // Ends the script's current pause between two looks at once, from any
    // thread: for a host that knows when its dialog has changed (shown,
    // hidden, closed), so that the script sees it then rather than at its
    // next poll. A wake with nothing changed costs one look.
    void Wake();

private:
    DWORD hostThread_;
    HANDLE wake_;  // what the script's pauses wait on; null: they only poll
    std::vector<std::string> failures_;
    std::thread thread_;
};

// The answer a person gives the parameters dialog: types the amount and size
// and presses OK (1002), or presses CANCEL (1003) when `cancel` is set.
DialogAnswerer::Script AnswerParameters(const std::string& amount, const std::string& size, bool cancel = false);

}  // namespace testhost
