#pragma once
// The receiving side of a lane, on its receiving thread (LaneHandOff.h says
// what each of a lane's threads owns): it alone reads the server's answers,
// on a thread of its own for each result's pixels, and writes the results
// (PictureReceipt.h); each is put in place in its turn, on the thread whose
// saying lets it go (CommitInTurn.h).
#include "render/frontend/command/BatchState.h"
#include "render/frontend/command/SentJob.h"
#include "render/frontend/command/ServerConversation.h"
#include "render/frontend/picture/ArrivingPixels.h"

namespace frontend {

// Reads the server's answer to one job and writes its result beside its
// target; the result is put in place, and its line printed, in the jobs'
// order. False when the job failed, `linkUp` false when the link broke.
// `pixels` hold the result while it comes and is written, and nothing of
// it after.
bool ReceiveResult(const SentJob& sent, ServerConversation& server, BatchState& batch, ArrivingPixels& pixels,
                   bool& linkUp);

}  // namespace frontend
