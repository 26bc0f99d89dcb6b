#pragma once
// What the dispatcher keeps of a host call before it runs the selector's
// handler. PluginMain does this at every call; an in-process test that
// drives a handler itself does the same
// through these, so that it sees the module as the host's call leaves it.
#include "plugin/HostRecords.h"

// About: the basic table only.
void TakeAboutCall(const HostAboutBlock* about);
// Selectors 1 to 5: the record, the basic table, the 32-bit coordinate block
// marked as in use, and the module instance for the run's dialog.
void TakeFilterCall(HostFilterBlock* record);
