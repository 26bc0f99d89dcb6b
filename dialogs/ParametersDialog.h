#pragma once
#include <windows.h>

#include <cstdint>

// Shows the parameters dialog (template 101) from `instance`, owned by the
// calling thread's active window, with the packed value
// (PackedParameters.h). Returns the packed value the user
// confirmed, or -1 for CANCEL or when no dialog could be shown.
// A failure inside the dialog's procedure ends the dialog and is rethrown
// from here, as it was thrown, after the modal loop.
int32_t ShowParametersDialog(HINSTANCE instance, int32_t packedParameters);
