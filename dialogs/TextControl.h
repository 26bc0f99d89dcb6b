#pragma once
#include <string>

#include "dialogs/ControlHandle.h"

// An edit field or a static text.
// Carried for the host and not called: no dialog of the plug-in uses this wrapper.
class TextControl : public ControlHandle {
public:
    using ControlHandle::ControlHandle;
    LRESULT WriteText(const std::string& text) const;
    // Leaves `text` unchanged when the control's text is empty.
    void ReadText(std::string& text) const;
};
