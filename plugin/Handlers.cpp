/*
 * Serves the selectors around the run; only Prepare and Continue write to the host.
 */
#include "plugin/Handlers.h"

#include "plugin/ModuleState.h"
#include "plugin/RectAccess.h"

void RunParameters() {}

void RunPrepare() {
    currentRecord->prepareReplyB = 0;
    currentRecord->prepareReplyA = 0;
}

void RunContinue() { WriteOutRect({0, 0, 0, 0}); }

void RunFinish() {}
