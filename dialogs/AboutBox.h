#pragma once
#include <cstdint>

#include "dialogs/DialogFramework.h"
#include "protocol/HostBasicServices.h"

// The about box: the about text (the string numbered like the dialog) in
// item 3, two link buttons (4, 5) that open "http://" + their caption through
// the host's file-list service and leave the box open, and an end on a
// click, on Escape/Enter characters, or on commands 1 and 2.
class PIAboutBox : public PIDialog {
public:
    PIAboutBox() : PIDialog() {}
    ~PIAboutBox() override;
    void OnDialogInit() override;
    void OnItemCommand(int32_t item) override;
    void OnDialogMessage(uint32_t message, uint32_t first, int32_t second) override;
};

// Shows the about box from the given dialog resource, modally. The end value
// is of no interest. A failure while the box was up (a refused service or
// allocation behind a link button) does not end it; it is raised from here,
// as an int16_t result code, once the box is closed, so the about call
// reports it in the result cell, which it otherwise leaves alone.
void ShowAboutBox(PluginToken token, int32_t dialogNumber);
