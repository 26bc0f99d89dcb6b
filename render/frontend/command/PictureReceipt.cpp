#include "render/frontend/command/PictureReceipt.h"

#include <thread>

#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/FolderGone.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/PictureWriting.h"
#include "render/frontend/report/PictureLine.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/report/Trace.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

Placing PlacingOf(const Target& target, const CommandLine& line) {
    if (target.toStandardOutput) return Placing::standardOutput;
    return line.noClobber ? Placing::keepExisting : Placing::replace;
}

}  // namespace

PictureReceipt::PictureReceipt(const SentJob& sent, BatchState& batch, ArrivingPixels& pixels, DropMask& mask)
    : sent_(sent), job_(*sent.job), batch_(batch), line_(batch.line), pixels_(pixels), mask_(mask) {}

bool PictureReceipt::Receive(ServerConversation& server) {
    // One thread reads the result from the pipe, and then its drops for the
    // mask, while this one encodes the rows that are in; both end before the
    // result is renamed into place.
    bool received = false;
    std::thread reader([&] {
        const auto cover = [this](const rp::DropRecord& drop) { mask_.Cover(drop); };
        received = line_.mask ? server.ReadResult(pixels_, cover) : server.ReadResult(pixels_);
        if (received) Trace("result received", job_.index);
    });
    encoded_ = Encode();
    reader.join();
    if (!received) LetGo();
    return received;
}

// One of the pair that --no-clobber keeps there is made in memory, only
// to be read back (ExistingResult.h). The others are held from before
// their first byte: a result before them that needs the room can then
// take back all that they hold.
bool PictureReceipt::OpenFile(const std::string& file, bool there, std::shared_ptr<TempFile>& made) {
    made = std::make_shared<TempFile>(file, problem_, there ? Placing::readBackOnly : PlacingOf(job_.target, line_),
                                      job_.target.foldersBelow);
    if (!made->Opened()) return false;
    if (!there) batch_.Hold(sent_.position, made);
    return true;
}

bool PictureReceipt::Encode() {
    problem_.clear();
    notes_ = sent_.notes;
    failedPath_ = job_.target.path;
    if (!OpenFile(job_.target.file, job_.target.resultThere, temp_)) return false;
    Trace("writing", job_.index);
    const Encoding encoding{job_.target.format, line_.quality, line_.lossless};
    return WritePicture(pixels_, sent_.metadata, encoding, temp_->Descriptor(), notes_, problem_);
}

// Once its drops are in, after the result, as one server writes them.
bool PictureReceipt::WriteMask() {
    if (!line_.mask) return true;
    failedPath_ = job_.target.maskPath;
    return OpenFile(job_.target.maskFile, job_.target.maskThere, maskTemp_) &&
           mask_.Write(maskTemp_->Descriptor(), problem_);
}

bool PictureReceipt::WriteWhole() {
    bool whole = encoded_ && WriteMask();
    if (!whole && batch_.lanes > 1 && !FolderGone(job_.target)) {
        // The other servers' results may have taken the room this one or
        // its mask needed (on a full disk): the two are written again once
        // every picture before them is done, with no other result being
        // written and the room of those after them given back, as with one
        // server. What they wrote goes first.
        LetGo();
        batch_.order.WaitForTurn(sent_.position);
        const LibraryTurns::Alone alone;
        batch_.MakeRoomAfter(sent_.position);
        whole = Encode() && WriteMask();
    }
    return whole;
}

std::string PictureReceipt::WriteProblem() const { return "cannot write " + ShownName(failedPath_) + ": " + problem_; }

bool PictureReceipt::FitsHalfThere(std::string& cause) {
    if (!job_.target.resultThere && !job_.target.maskThere) return true;
    const bool result = job_.target.resultThere;
    const std::string& there = result ? job_.target.path : job_.target.maskPath;
    const std::string& missing = result ? job_.target.maskPath : job_.target.path;
    bool same = false;
    const bool read = SameBytes(there, (result ? temp_ : maskTemp_)->Descriptor(), same, problem_);
    if (!read || !same) {
        LetGo();
        const std::string cannot = "cannot write " + ShownName(missing) + ": " + ShownName(there) + ", kept there, ";
        if (!read)
            cause = cannot + "cannot be read: " + problem_;
        else
            cause = cannot +
                    (result ? "is not the result this run makes, so its drops are not known"
                            : "is not of the drops this run draws") +
                    " (made with other values or options); remove it to make both anew";
        return false;
    }
    // The line says what this command wrote: the result's notes are
    // of the one kept, written before.
    if (result) notes_.clear();
    AddNote(notes_, result ? "kept, there already, and given its mask" : "its mask kept, there already");
    return true;
}

std::string PictureReceipt::Line(const rp::DoneHeader& done) const {
    WrittenPicture written;
    written.input = job_.input;
    written.output = job_.target.path;
    written.width = done.width;
    written.height = done.height;
    written.planes = done.planes;
    written.amount = done.amount;
    written.size = done.size;
    written.pattern = done.pattern;
    written.patternPicked = line_.seed >= 0;
    written.patternMilliseconds = done.patternMilliseconds;
    written.startMilliseconds = done.startMilliseconds;
    written.renderMilliseconds = done.renderMilliseconds;
    written.notes = notes_;
    return PictureLine(written, line_.verbose);
}

void PictureReceipt::LetGo() {
    // The batch holds the last of them: they go in Release, under its lock,
    // so a picture before this one that makes room meanwhile finds them
    // held (and takes back their room) or gone, never on the disk out of
    // its reach.
    maskTemp_.reset();
    temp_.reset();
    batch_.Release(sent_.position);
}

}  // namespace frontend
