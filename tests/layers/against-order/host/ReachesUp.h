#pragma once
// Fixture: an include against the layer order (the host reaches up).
#include "plugin/ModuleState.h"
#include "protocol/ResultCodes.h"
