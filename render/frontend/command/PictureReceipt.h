#pragma once
// One picture's result as a lane's receiving thread takes it from the
// server (ReceiveResult.h), step by step: its pixels and its drops read as
// they come, the hidden files they are written to, held in the batch from
// before their first byte, and the line that says it. Every step runs on
// the receiving thread but the reading of the pixels and the drops, which
// has a thread of its own while the rows that are in are encoded. The
// files are put in place later, in the picture's turn (CommitInTurn.h).
#include <memory>
#include <string>

#include "render/frontend/command/BatchState.h"
#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/SentJob.h"
#include "render/frontend/command/ServerConversation.h"
#include "render/frontend/command/TempFiles.h"
#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/DropMask.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

class PictureReceipt {
public:
    // `pixels` and, with --mask, `mask` are allocated for the result.
    PictureReceipt(const SentJob& sent, BatchState& batch, ArrivingPixels& pixels, DropMask& mask);
    PictureReceipt(const PictureReceipt&) = delete;
    PictureReceipt& operator=(const PictureReceipt&) = delete;

    // Reads the result from the server, and then its drops for the mask,
    // while the result is written. False when they could not be read: its
    // files are let go then.
    bool Receive(ServerConversation& server);
    // Whether the result and its mask are written whole, in the picture's
    // turn the second time where other servers may have taken their room.
    bool WriteWhole();
    // Why the result or its mask could not be written.
    std::string WriteProblem() const;
    // Under --no-clobber --mask, with one of the pair there already: whether
    // it holds what this run makes of it. False with `cause`, its files let
    // go.
    bool FitsHalfThere(std::string& cause);
    // The picture's line, as the answer `done` and the notes say it.
    std::string Line(const renderprotocol::DoneHeader& done) const;
    // Lets go of its files: the batch's hold on them and its own.
    void LetGo();

    const std::shared_ptr<TempFile>& Result() const { return temp_; }
    const std::shared_ptr<TempFile>& Mask() const { return maskTemp_; }

private:
    bool OpenFile(const std::string& file, bool there, std::shared_ptr<TempFile>& made);
    bool Encode();
    bool WriteMask();

    const SentJob& sent_;
    const Job& job_;
    BatchState& batch_;
    const CommandLine& line_;
    ArrivingPixels& pixels_;
    DropMask& mask_;
    bool encoded_ = false;
    std::string problem_, notes_, failedPath_;
    std::shared_ptr<TempFile> temp_, maskTemp_;
};

}  // namespace frontend
