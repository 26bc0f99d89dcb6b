#pragma once
#include <cstdint>

#include "host/HostBasicServices.h"

// Shows the about box from the given dialog resource, modally.
void ShowAboutBox(PluginToken token, int32_t dialogNumber);
