#pragma once
#include <windows.h>

#include "protocol/HostBasicServices.h"

// The module's own instance handle, as DllMain received it or as the host's
// access service last named it.
extern HINSTANCE moduleInstance;

// Resolves the host's plug-in token to the module instance that holds the
// resources; a null token returns the kept handle without asking the host.
// A failure to reach the access service is thrown as Access throws it, and
// leaves the kept handle unchanged.
HINSTANCE GetModuleInstance(PluginToken token);
