#pragma once
// Fixture: a header that nothing compiles, reaching across the graph: to a
// layer beside the host and to one that an order of layers would put below
// it, in quotes and in angle brackets.
#include "dialogs/ParametersDialog.h"
#include "effect/RainDrops.h"
#include <plugin/Handlers.h>
#include <windows.h>
