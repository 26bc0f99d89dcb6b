// Fixture: in order (plugin may use every layer) and the stand-in host is no layer.
#include "dialogs/ParametersDialog.h"
#include "host/ModuleInstance.h"
#include "testhost/StandInHost.h"
