#pragma once
// Tells a result that cannot be written because its folder went away
// from one that failed otherwise: the former ends the batch
// (BatchState::EndForGoneFolder).
#include "render/frontend/command/Target.h"

namespace frontend {

// Whether the folder a result needs is gone: its own, or the results'
// folder below which its own are made.
bool FolderGone(const Target& target);

}  // namespace frontend
