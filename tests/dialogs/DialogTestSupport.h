#pragma once
// What the dialog tests share: the plug-in loaded as a library, owner windows
// at chosen places, and the warning box's expected texts.
#include <windows.h>

#include <string>

#include "testhost/DialogAnswerer.h"
#include "testhost/StandInHost.h"

namespace dialogtest {

struct PluginLibrary {
    HMODULE module = nullptr;
    DLGPROC setupProc = nullptr;
    DLGPROC genericProc = nullptr;

    PluginLibrary() {
        module = LoadLibraryA(testhost::StandInHost::DefaultPluginPath().c_str());
        if (!module) return;
        setupProc = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(GetProcAddress(module, "_SetupDlgProc@16")));
        genericProc = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(GetProcAddress(module, "_GenericProc@16")));
    }
    ~PluginLibrary() {
        if (module) FreeLibrary(module);
    }
    bool Ready() const { return module && setupProc && genericProc; }
};

// A plain top-level window of the calling thread at `r` (window rectangle).
class OwnerWindow {
public:
    explicit OwnerWindow(RECT r, DWORD style = WS_POPUP | WS_VISIBLE | WS_BORDER) {
        window_ = CreateWindowExA(0, "STATIC", "owner", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~OwnerWindow() {
        if (window_) DestroyWindow(window_);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

inline RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// The text the ANSI message box shows for `text` stored in code page 936:
// the stored bytes read in the process's ANSI code page.
inline std::wstring AsShownFromCodePage936(const std::wstring& text) {
    char bytes[256] = {};
    WideCharToMultiByte(936, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    wchar_t shown[256] = {};
    MultiByteToWideChar(CP_ACP, 0, bytes, -1, shown, 256);
    return shown;
}

inline int Cp936Length(const std::wstring& text) {
    return WideCharToMultiByte(936, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
}

const std::wstring warningText = L"\u8bf7\u8f93\u5165[0,100]\u4e4b\u95f4\u5408\u6cd5\u53c2\u6570\uff01";
const std::wstring warningTitle = L"\u53c2\u6570\u9519\u8bef";

// Pumps the calling thread's messages for a moment so windows it owns settle.
inline void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Posts a focus move to `item` and waits until it happened: everything posted
// to the dialog before it has then been handled.
inline void Settle(HWND dialog, int item, DWORD thread) {
    HWND target = GetDlgItem(dialog, item);
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    testhost::WaitFor([&] { return testhost::FocusOf(thread) == target; }, "the posted focus move");
}

}  // namespace dialogtest
