#pragma once
// The filter run of a Start call (RunStart in Handlers.h).
#include <windows.h>

#include <cstdint>

// How the run asks the user for the drop parameters: the module's
// instance and the packed pair (dialogs/PackedParameters.h) in, the
// packed answer or a negative value out. ShowParametersDialog; tests that
// drive the run in-process answer in its place.
using DropParametersPrompt = int32_t (*)(HINSTANCE instance, int32_t packedParameters);
extern DropParametersPrompt askDropParameters;

// Whether a pair of drop parameters is one the run renders with (1..100 each).
bool DropParametersUsable(int32_t amount, int32_t size);
