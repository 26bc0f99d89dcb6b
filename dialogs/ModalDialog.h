#pragma once
// The module's one way to run a modal dialog: the platform's modal call with
// the module's own activation context active around it, so that the dialog's
// controls come from the assembly the module's manifest selects rather than
// from whatever context the host has active.
#include <windows.h>

#include <cstdint>

// Returns the dialog's end value, or -1 when the dialog cannot be created or
// the module's context cannot be activated (then nothing is shown). A failure
// that the dialog's procedure held (protocol/ErrorBarrier.h) is rethrown
// once the dialog has ended.
int32_t ShowModalDialog(HINSTANCE instance, int32_t templateNumber, HWND owner, DLGPROC procedure,
                        LPARAM initValue);

// Set once, kept until unload. INVALID_HANDLE_VALUE: not looked up yet;
// null: dialogs run without a context of the module's own.
extern HANDLE moduleActCtx;
// The platform lacks activation contexts: every dialog is shown directly.
extern bool actCtxUnavailable;
// moduleActCtx was created here rather than found. A created context is
// kept, not released at unload: at most one per load of the module. Nothing
// in the module reads it: carried without a caller (README.md).
extern bool actCtxCreated;
