#pragma once
// The module's own tracker, defined only inside the DLL (with the service
// slots, so that their order at load and unload is fixed in one place).
#include "host/MemoryWatch.h"

extern MemoryWatch memoryWatch;
