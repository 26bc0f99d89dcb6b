#include "plugin/ModuleState.h"

HostFilterBlock* currentRecord = nullptr;
int16_t* resultCell = nullptr;
HINSTANCE dialogInstance = nullptr;
int32_t planeCount = 0;
int32_t lastSampleIndex = 0;
int32_t dropAmount = 40;
int32_t dropSize = 20;

void SetResult(int16_t code) {
    if (resultCell) *resultCell = code;
}
