// Fixture: past the include roots with a relative path.
#include "host/ModuleInstance.h"
#include "../plugin/Handlers.h"
