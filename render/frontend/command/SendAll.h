#pragma once
// A lane's sending thread (LaneHandOff.h says what each of a lane's threads
// owns): it alone takes the lane's jobs from the dispenser, decodes them and
// writes to the server, through a JobSender for each job.
#include "render/frontend/command/BatchState.h"
#include "render/frontend/command/LaneHandOff.h"
#include "render/frontend/command/ServerConversation.h"

namespace frontend {

// Takes the next job while the server is up (the receiving side also says
// when it is not) and sends its rows as they are decoded.
void SendAll(BatchState& batch, ServerConversation& server, LaneHandOff& handOff);

}  // namespace frontend
