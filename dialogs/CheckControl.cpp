/*
 * Sets a check box's caption and state and reads the state back, through messages sent by the base
 * class.
 */
#include "dialogs/CheckControl.h"

LRESULT CheckControl::WriteText(const std::string& text) const {
    return Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT CheckControl::WriteCheck(bool checked) const { return Send(BM_SETCHECK, checked ? 1 : 0, 0); }

bool CheckControl::ReadCheck() const { return Send(BM_GETCHECK, 0, 0) == BST_CHECKED; }
