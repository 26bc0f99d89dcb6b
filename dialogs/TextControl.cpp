/*
 * Writes and reads a control's whole text through messages sent by the base class.
 */
#include "dialogs/TextControl.h"

#include <vector>

LRESULT TextControl::WriteText(const std::string& text) const {
    return Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TextControl::ReadText(std::string& text) const {
    const auto length = static_cast<int>(Send(WM_GETTEXTLENGTH, 0, 0));
    if (length == 0) return;
    // For 5 characters the buffer has 7 bytes and the control is told 6, so a zero remains beyond
    // what it may write.
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    // Room for the text and its terminating zero.
    Send(WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.data(), static_cast<size_t>(length));
}
