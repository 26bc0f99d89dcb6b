#pragma once
#include <string>

#include "dialogs/ControlHandle.h"

// An edit field or a static text.
// No dialog of the plug-in uses this wrapper: carried without a caller (README.md).
class TextControl : public ControlHandle {
public:
    using ControlHandle::ControlHandle;
    LRESULT WriteText(const std::string& text) const;
    // Leaves `text` unchanged when the control's text is empty.
    void ReadText(std::string& text) const;
};
