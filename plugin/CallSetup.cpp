/*
 * Stores what the host passes in module state, where the handlers and accessors read it.
 */
#include "plugin/CallSetup.h"

#include "host/ModuleInstance.h"
#include "plugin/ModuleState.h"

void TakeAboutCall(const HostAboutBlock* about) { basicServices = about->basicServices; }

void TakeFilterCall(HostFilterBlock* record) {
    currentRecord = record;
    basicServices = record->basicServices;
    // Must precede the handler: the accessors use the 32-bit fields only while this is nonzero.
    if (record->wideCoordBlock) record->wideCoordBlock->uses32BitCoords = 1;
    dialogInstance = GetModuleInstance(record->pluginToken);
}
