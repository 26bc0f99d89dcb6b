// The module's statics whose order at load and unload matters, in one
// translation unit so that the order is the order of the lines below and not
// that of the linker: the tracker is armed first, then the sixteen slots are
// constructed. Registered unload actions run in reverse, so at FreeLibrary the
// slots give their services back (16 down to 1) before the tracker reports
// the blocks still recorded. Nothing here calls the host.
#include <cstdlib>

#include "host/ModuleStatics.h"
#include "host/ServiceSlots.h"

// Constant-initialised (the compiler refuses otherwise): an empty table even
// for an allocation that came before this file's dynamic initialisation.
__constinit MemoryWatch memoryWatch;

namespace {

void CheckModuleBlocksAtUnload() { memoryWatch.CheckAtUnload(); }

struct TrackerArming {
    TrackerArming() {
        memoryWatch.Clear();
        std::atexit(&CheckModuleBlocksAtUnload);
    }
};
TrackerArming trackerArming;

}  // namespace

#include "host/ServiceSlotDefinitions.inc"
