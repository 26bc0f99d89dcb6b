#pragma once
// The render command's Wine prefix, made on first use. Commands started at
// once wait for the one that makes it.
#include <string>
#include <vector>

#include "frontend/Places.h"

namespace frontend {

// The environment every Wine program of the command gets.
std::vector<std::string> WineEnvironment(const Places& places, const std::string& display);

bool PrepareRenderPrefix(const Places& places, const std::string& display, std::string& problem);

}  // namespace frontend
