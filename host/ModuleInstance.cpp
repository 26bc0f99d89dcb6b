#include "host/ModuleInstance.h"

HINSTANCE moduleInstance = nullptr;

HINSTANCE GetModuleInstance(PluginToken) { return moduleInstance; }
