/*
 * Fills a list box, selects in it, reads the chosen text and keeps a number with an entry, through
 * messages sent by the base class. Entries are addressed by zero-based index.
 */
#include "dialogs/ListControl.h"

#include <vector>

LRESULT ListControl::ClearEntries() const { return Send(LB_RESETCONTENT, 0, 0); }

void ListControl::ReadChosenEntry(std::string& text) const {
    const auto index = static_cast<int>(Send(LB_GETCURSEL, 0, 0));
    if (index == LB_ERR) return;
    const auto length = static_cast<int>(Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    // Covers both LB_ERR, which is -1, and an empty entry.
    if (length <= 0) return;
    // An entry of 5 characters needs 6 bytes, since LB_GETTEXT adds a terminating zero.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.data(), static_cast<size_t>(length));
}

LRESULT ListControl::ChosenIndex() const { return Send(LB_GETCURSEL, 0, 0); }

LRESULT ListControl::ReadEntryData(int32_t index) const {
    return Send(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

LRESULT ListControl::WriteEntryData(int32_t index, int32_t data) const {
    return Send(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

LRESULT ListControl::AppendEntry(const std::string& text) const {
    return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// An index of -1 removes the selection, and the control then answers LB_ERR although nothing
// failed.
LRESULT ListControl::ChooseEntry(int32_t index) const { return Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
