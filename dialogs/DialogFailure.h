#pragma once
// A failure caught inside a dialog procedure cannot be thrown on: the
// platform's modal loop sits between the procedure and the module's caller,
// and an exception must not unwind through its frames. The procedure's
// barrier records the failure's result code here instead; the code that ran
// the modal loop raises it again once the loop has returned, so the failure
// reaches PluginMain's own barrier and the host's result cell.
#include <cstdint>

// Inside a catch block only: keeps the current exception's result code
// (the first one, when several dialogs' handlers fail before it is taken).
void RecordDialogFailure() noexcept;
// Forgets a recorded failure (before a new modal loop starts).
void ClearDialogFailure() noexcept;
// Throws the recorded code as int16_t and clears it; returns when none.
void RaiseRecordedDialogFailure();
