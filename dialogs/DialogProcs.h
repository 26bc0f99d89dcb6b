#pragma once
// The module's two exported dialog procedures. Each is a barrier: its
// message handling runs in GuardedCallback (protocol/ErrorBarrier.h), so a
// failure is held instead of unwinding into the platform's dialog manager.
#include <windows.h>

extern "C" INT_PTR CALLBACK GenericProc(HWND dialog, UINT message, WPARAM first, LPARAM second);
extern "C" INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// Their bodies, which may throw.
INT_PTR GenericDialogMessage(HWND dialog, UINT message, WPARAM first, LPARAM second);
INT_PTR ParametersDialogMessage(HWND dialog, UINT message, WPARAM first, LPARAM second);
