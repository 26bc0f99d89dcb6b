// Fixture: the front end speaks the protocol but includes neither the server
// nor the stand-in host, nor a folder of render/ that is none of its parts.
#include "render/protocol/RenderProtocol.h"
#include "render/server/RenderJob.h"
#include "testhost/StandInHost.h"
#include "render/Shared.h"
