#pragma once
// Thin wrappers over standard dialog controls: each operation is one
// platform message (or call) on the control's window and returns the
// platform's answer. A wrapper never owns or destroys its control.
#include <windows.h>

#include <cstdint>

// Carried without a caller, like every wrapper built on it (README.md).
class ControlHandle {
public:
    ControlHandle() = default;
    explicit ControlHandle(HWND control) : window(control) {}
    HWND Window() const { return window; }

protected:
    LRESULT Send(UINT message, WPARAM first, LPARAM second) const { return SendMessageA(window, message, first, second); }
    HWND window = nullptr;
};

// The window of item `item` of `dialog` (the item number widened with its sign).
HWND DialogItemWindow(HWND dialog, int16_t item);
