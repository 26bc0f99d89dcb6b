#include "effect/DropRandom.h"

namespace {

// The placement depends on this exact sequence, so the platform's rand() is
// no substitute. Per thread, so that each thread starts its own sequence.
thread_local uint32_t dropRandomState = dropRandomFirstState;

}  // namespace

int32_t DropRandom() {
    dropRandomState = NextDropRandomState(dropRandomState);
    return DropRandomResult(dropRandomState);
}

uint32_t DropRandomState() { return dropRandomState; }

void SetDropRandomState(uint32_t state) { dropRandomState = state; }
