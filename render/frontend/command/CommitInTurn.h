#pragma once
// A whole result put in place with its line in its turn (InOrder.h), on
// the thread whose saying lets it go: this lane's receiving thread,
// another lane's, or a stop signal's.
#include <cstddef>
#include <memory>
#include <string>

#include "render/frontend/command/BatchState.h"
#include "render/frontend/command/Job.h"
#include "render/frontend/command/TempFiles.h"

namespace frontend {

// Once every picture before the one at `position` has said its own, puts
// its result `temp` in place, and its mask `maskTemp` with --mask (null
// otherwise), and prints `said`; or says why not.
void CommitInTurn(BatchState& batch, const Job& job, size_t position, const std::shared_ptr<TempFile>& temp,
                  const std::shared_ptr<TempFile>& maskTemp, const std::string& said);

}  // namespace frontend
