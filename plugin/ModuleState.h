#pragma once
// Process-wide state of the loaded module. Set to the values below at load
// and never reset; the host's pointers are meaningful only during the call
// that stored them.
#include <cstdint>

#include <windows.h>

#include "plugin/HostRecords.h"

extern HostFilterBlock* currentRecord;
extern int16_t* resultCell;
// basicServices, the host's basic table, is module state as well; it is
// declared with the table (protocol/HostBasicServices.h) because the layers
// below this one read it.
extern HINSTANCE dialogInstance;
extern int32_t planeCount;
extern int32_t lastSampleIndex;
extern int32_t dropAmount;  // percent (protocol/DropParameters.h)
extern int32_t dropSize;    // largest radius in pixels (protocol/DropParameters.h)

// Writes the call's result, for a host that handed a result cell.
void SetResult(int16_t code);
