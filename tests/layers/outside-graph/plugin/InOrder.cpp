// Fixture: the plug-in uses every layer, but neither the stand-in host nor the tests.
#include "dialogs/ParametersDialog.h"
#include "effect/RainDrops.h"
#include "host/ModuleInstance.h"
#include "testhost/StandInHost.h"
#include "tests/robust/FaultRun.h"
