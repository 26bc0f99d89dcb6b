#pragma once
// Fixture: the host reaches up to the plug-in, and down to what it uses.
#include "plugin/ModuleState.h"
#include "protocol/ResultCodes.h"
