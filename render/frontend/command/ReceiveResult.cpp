#include "render/frontend/command/ReceiveResult.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/InOrder.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/command/Plan.h"
#include "render/frontend/command/TempFiles.h"
#include "render/frontend/picture/DropMask.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/PictureWriting.h"
#include "render/frontend/report/NoteIfSlow.h"
#include "render/frontend/report/PictureLine.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

namespace rp = renderprotocol;

namespace {

// Whether the folder a result needs is gone: its own, or the results'
// folder below which its own are made.
bool FolderGone(const Target& target) {
    const std::string folder = target.foldersBelow.empty() ? FolderOf(target.file) : target.foldersBelow;
    struct stat st;
    return stat(folder.c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(st.st_mode);
}

Placing PlacingOf(const Target& target, const CommandLine& line) {
    if (target.toStandardOutput) return Placing::standardOutput;
    return line.noClobber ? Placing::keepExisting : Placing::replace;
}

// How long an answer at a pattern past the first may be in coming before
// the command says why.
constexpr int farPatternNoteMilliseconds = 3000;

}  // namespace

bool ReceiveResult(const SentJob& sent, ServerConversation& server, BatchState& batch, ArrivingPixels& pixels,
                   bool& linkUp) {
    const Job& job = *sent.job;
    const CommandLine& line = batch.line;
    const auto failed = [&](const std::string& cause) {
        batch.Failed(sent.position, cause);
        return false;
    };
    // A far pattern takes the plug-in's runs before it (seconds, up to
    // minutes): should the answer be long in coming, the wait is said.
    const uint32_t pattern = PatternOf(line, job.index);
    auto reaching = pattern > 1 ? std::make_unique<NoteIfSlow>(
                                      "rendering " + ShownName(job.input) + " at pattern " + std::to_string(pattern) +
                                          ": the drops of the " + std::to_string(pattern - 1) +
                                          " applications before it are drawn first",
                                      farPatternNoteMilliseconds)
                                : nullptr;
    const rp::ServerAnswer answer =
        server.ReadAnswer(uint32_t(job.header.width), uint32_t(job.header.height), uint32_t(job.header.planes));
    reaching.reset();
    if (answer.kind == rp::ServerAnswer::failed) return failed(sent.withdrawn ? sent.problem : answer.text);
    if (answer.kind != rp::ServerAnswer::done || sent.withdrawn) {
        linkUp = false;
        return failed(answer.kind == rp::ServerAnswer::otherSize && !sent.withdrawn
                          ? "the render server answered with a picture of another size"
                          : server.WhyStopped());
    }
    const rp::DoneHeader& done = answer.header;
    Trace("result coming", job.index);
    if (!pixels.Allocate(int(done.width), int(done.height), int(done.planes))) {
        // The rest of the stream cannot be skipped without reading it.
        linkUp = false;
        return failed("no memory for the result (" + Megabytes(pixels.Bytes()) + ")");
    }
    DropMask mask;
    if (line.mask && !mask.Allocate(done.width, done.height)) {
        linkUp = false;
        return failed("no memory for the mask (" + Megabytes(uint64_t{done.width} * done.height) + ")");
    }
    // One thread reads the result from the pipe, and then its drops for the
    // mask, while this one encodes the rows that are in; both end before the
    // result is renamed into place.
    bool received = false;
    std::thread reader([&] {
        const auto cover = [&mask](const rp::DropRecord& drop) { mask.Cover(drop); };
        received = line.mask ? server.ReadResult(pixels, cover) : server.ReadResult(pixels);
        if (received) Trace("result received", job.index);
    });
    std::string problem, notes, failedPath;
    std::shared_ptr<TempFile> temp, maskTemp;
    // One of the pair that --no-clobber keeps there is made in memory, only
    // to be read back (ExistingResult.h). The others are held from before
    // their first byte: a result before them that needs the room can then
    // take back all that they hold.
    const auto openFile = [&](const std::string& file, bool there, std::shared_ptr<TempFile>& made) {
        made = std::make_shared<TempFile>(file, problem, there ? Placing::readBackOnly : PlacingOf(job.target, line),
                                          job.target.foldersBelow);
        if (!made->Opened()) return false;
        if (!there) batch.Hold(sent.position, made);
        return true;
    };
    const auto encode = [&] {
        problem.clear();
        notes = sent.notes;
        failedPath = job.target.path;
        if (!openFile(job.target.file, job.target.resultThere, temp)) return false;
        Trace("writing", job.index);
        const Encoding encoding{job.target.format, line.quality, line.lossless};
        return WritePicture(pixels, sent.metadata, encoding, temp->Descriptor(), notes, problem);
    };
    // Once its drops are in, after the result, as one server writes them.
    const auto writeMask = [&] {
        if (!line.mask) return true;
        failedPath = job.target.maskPath;
        return openFile(job.target.maskFile, job.target.maskThere, maskTemp) &&
               mask.Write(maskTemp->Descriptor(), problem);
    };
    const auto letGo = [&] {
        batch.Release(sent.position);
        maskTemp.reset();
        temp.reset();
    };
    const bool encoded = encode();
    reader.join();
    if (!received) {
        letGo();
        linkUp = false;
        return failed(server.WhyStopped());
    }
    bool whole = encoded && writeMask();
    if (!whole && batch.lanes > 1 && !FolderGone(job.target)) {
        // The other servers' results may have taken the room this one or
        // its mask needed (on a full disk): the two are written again once
        // every picture before them is done, with no other result being
        // written and the room of those after them given back, as with one
        // server. What they wrote goes first.
        letGo();
        batch.order.WaitForTurn(sent.position);
        const LibraryTurns::Alone alone;
        batch.MakeRoomAfter(sent.position);
        whole = encode() && writeMask();
    }
    if (!whole) {
        // What they wrote goes before the pictures after them are put in place.
        letGo();
        if (FolderGone(job.target)) batch.EndForGoneFolder(job);
        return failed("cannot write " + ShownName(failedPath) + ": " + problem);
    }
    if (job.target.resultThere || job.target.maskThere) {
        const bool result = job.target.resultThere;
        const std::string& there = result ? job.target.path : job.target.maskPath;
        const std::string& missing = result ? job.target.maskPath : job.target.path;
        bool same = false;
        const bool read = SameBytes(there, (result ? temp : maskTemp)->Descriptor(), same, problem);
        if (!read || !same) {
            letGo();
            const std::string cannot =
                "cannot write " + ShownName(missing) + ": " + ShownName(there) + ", kept there, ";
            if (!read) return failed(cannot + "cannot be read: " + problem);
            return failed(cannot + (result ? "is not the result this run makes, so its drops are not known"
                                           : "is not of the drops this run draws") +
                          " (made with other values or options); remove it to make both anew");
        }
        // The line says what this command wrote: the result's notes are
        // of the one kept, written before.
        if (result) notes.clear();
        AddNote(notes, result ? "kept, there already, and given its mask" : "its mask kept, there already");
    }
    WrittenPicture written;
    written.input = job.input;
    written.output = job.target.path;
    written.width = done.width;
    written.height = done.height;
    written.planes = done.planes;
    written.amount = done.amount;
    written.size = done.size;
    written.pattern = done.pattern;
    written.patternPicked = line.seed >= 0;
    written.patternMilliseconds = done.patternMilliseconds;
    written.startMilliseconds = done.startMilliseconds;
    written.renderMilliseconds = done.renderMilliseconds;
    written.notes = notes;
    const std::string said = PictureLine(written, line.verbose);
    // Put in place with its line, in its turn.
    Trace("result ready", job.index);
    const size_t position = sent.position;
    batch.order.Say(position, [&batch, &job, temp, maskTemp, said, position] {
        batch.Release(position);
        if (batch.ended) return;
        // Its room given to a result before it, it takes room again as with
        // one server: with none after it written meanwhile.
        std::unique_ptr<LibraryTurns::Alone> alone;
        if ((temp->Evicted() || (maskTemp && maskTemp->Evicted())) && !InOrder::Exiting()) {
            alone = std::make_unique<LibraryTurns::Alone>();
            batch.MakeRoomAfter(position);
        }
        std::string why, failedPath = job.target.path;
        // The mask first, so that no result is in place without it; taken
        // back when the result cannot follow. Under --no-clobber a mask or a
        // result already there is kept: then another command put the pair
        // in place, and the mask is theirs as much as this one's. Bytes
        // given back for the room are written again before either is put in
        // place, in the order one server writes them.
        const bool maskOnly = job.target.resultThere;
        const std::shared_ptr<TempFile>& last = maskOnly ? maskTemp : temp;
        const auto commit = [&] {
            if (!temp->Restore(why)) return false;
            failedPath = job.target.maskPath;
            if (maskTemp && !maskTemp->Restore(why)) return false;
            bool maskPlaced = false;
            if (maskTemp && !job.target.maskThere) {
                maskPlaced = maskTemp->Commit(why);
                if (maskOnly || (!maskPlaced && !maskTemp->FoundThere())) return maskPlaced;
            }
            failedPath = job.target.path;
            if (temp->Commit(why)) return true;
            if (maskPlaced && !temp->FoundThere()) unlink(job.target.maskFile.c_str());
            return false;
        };
        const bool put = maskOnly ? batch.report.MaskWritten(job.index, commit, said)
                                  : batch.report.Written(job.index, commit, said);
        if (!put) {
            if (last->FoundThere())
                batch.report.Kept(job.index, job.input, job.target.path);
            else if (FolderGone(job.target))
                batch.EndForGoneFolder(job);
            else
                batch.report.Failed(job.index, job.input, "cannot write " + ShownName(failedPath) + ": " + why);
            return;
        }
        Trace("result written", job.index);
    });
    return true;
}

}  // namespace frontend
