#pragma once
// Fixture: a bottom layer that includes one of ours.
#include "host/ServiceSlots.h"
