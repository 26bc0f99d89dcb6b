/*
 * Defines the state that the dispatcher, the handlers and the accessors share.
 */
#include "plugin/ModuleState.h"

#include "protocol/DropParameters.h"

HostFilterBlock* currentRecord = nullptr;
int16_t* resultCell = nullptr;
HINSTANCE dialogInstance = nullptr;
int32_t planeCount = 0;
int32_t lastSampleIndex = 0;
int32_t dropAmount = dropAmountParameter.initial;
int32_t dropSize = dropSizeParameter.initial;

void SetResult(int16_t code) {
    // Without a cell the code is dropped.
    if (resultCell) *resultCell = code;
}
