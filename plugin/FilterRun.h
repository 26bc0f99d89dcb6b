#pragma once
// The filter run: the handler of the Start selector and what it asks of the
// user.
#include <windows.h>

#include <cstdint>

// How the run asks the user for the drop parameters: the module's
// instance and the packed pair (dialogs/PackedParameters.h) in, the
// packed answer or a negative value out. ShowParametersDialog; tests that
// drive the run in-process answer in its place.
using DropParametersPrompt = int32_t (*)(HINSTANCE instance, int32_t packedParameters);
extern DropParametersPrompt askDropParameters;

// Whether a pair of drop parameters is one the run renders with
// (protocol/DropParameters.h).
bool DropParametersUsable(int32_t amount, int32_t size);

// The Start selector's handler: asks for the drop parameters, requests the
// filter area and paints the drops into what the host delivers.
void RunStart();
