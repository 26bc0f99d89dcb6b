/*
 * Fills a combo box, selects in it and reads the chosen text, through messages sent by the base
 * class.
 */
#include "dialogs/ComboControl.h"

#include <vector>

LRESULT ComboControl::ClearEntries() const { return Send(CB_RESETCONTENT, 0, 0); }

LRESULT ComboControl::AppendEntry(const std::string& text) const {
    return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT ComboControl::ChooseEntry(int16_t index) const {
    // The sign survives the widening, so -1 arrives with all bits set, which the control takes as
    // no selection.
    return Send(CB_SETCURSEL, static_cast<WPARAM>(static_cast<int32_t>(index)), 0);
}

void ComboControl::ReadChosenEntry(std::string& text) const {
    const auto index = static_cast<int>(Send(CB_GETCURSEL, 0, 0));
    if (index == CB_ERR) return;
    const auto length = static_cast<int>(Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    if (length == CB_ERR) return;
    // One byte more than the reported length, because the control also writes a terminating zero.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.data(), static_cast<size_t>(length));
}
