// Fixture: its own folder, what it uses, what those use, and the system's.
#include "dialogs/Own.h"
#include "resources/ResourceIds.h"
#include "protocol/ResultCodes.h"
#include "Beside.h"
#include <sys/types.h>
