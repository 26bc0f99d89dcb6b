#include "render/frontend/command/CommitInTurn.h"

#include <unistd.h>

#include "render/frontend/command/FolderGone.h"
#include "render/frontend/command/InOrder.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/report/Trace.h"

namespace frontend {

void CommitInTurn(BatchState& batch, const Job& job, size_t position, const std::shared_ptr<TempFile>& temp,
                  const std::shared_ptr<TempFile>& maskTemp, const std::string& said) {
    // The files and the line by value: the saying may run after the
    // receiving side has gone on to the next picture, and the files live
    // until it has run. The batch and the job by reference: both outlive
    // the order and what it says (BatchState.h).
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
}

}  // namespace frontend
