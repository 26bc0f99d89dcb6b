// Fixture: past the include paths with a relative path.
#include "../plugin/FilterRun.h"
#include "dialogs/Own.h"
