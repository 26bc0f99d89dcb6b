// Fixture: the Wine wing may use what the command prints, never the picture
// files beside it.
#include "render/frontend/report/Trace.h"
#include "render/frontend/picture/Picture.h"
