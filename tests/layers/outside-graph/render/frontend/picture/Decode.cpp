// Fixture: picture files may use what the command prints and the protocol,
// never the Wine wing beside them nor the command above.
#include "render/frontend/report/ShownName.h"
#include "render/protocol/RenderProtocol.h"
#include "render/frontend/wine/Places.h"
#include "render/frontend/command/Plan.h"
