// Fixture: the front end speaks the protocol and reads the drop parameters,
// but includes neither the server nor the stand-in host, nor a folder of
// render/ that is none of its parts.
#include "render/protocol/RenderProtocol.h"
#include "protocol/DropParameters.h"
#include "render/server/RenderJob.h"
#include "testhost/StandInHost.h"
#include "render/Shared.h"
