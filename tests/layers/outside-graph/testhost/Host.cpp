// Fixture: the stand-in host uses the dialogs' records, never the render command.
#include "dialogs/PackedParameters.h"
#include "testhost/StandInHost.h"
#include "render/server/RenderJob.h"
