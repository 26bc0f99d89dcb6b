/*
 * Finds a dialog item's window; an item number of -1 stays -1 and does not become 65535.
 */
#include "dialogs/ControlHandle.h"

HWND DialogItemWindow(HWND dialog, int16_t item) { return GetDlgItem(dialog, static_cast<int32_t>(item)); }
