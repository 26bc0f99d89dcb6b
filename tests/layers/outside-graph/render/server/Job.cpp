// Fixture: the render server, a program of the stand-in host, speaks the protocol
// but does not include the front end.
#include "render/protocol/RenderProtocol.h"
#include "testhost/StandInHost.h"
#include "render/frontend/command/Batch.h"
