#pragma once
// The render command's Wine prefix, made on first use. Commands started at
// once wait for the one that makes it.
#include <string>
#include <vector>

#include "render/frontend/wine/Places.h"

namespace frontend {

// A Windows program of the command, run by Wine's runner in the render prefix.
std::vector<std::string> WineCommand(const Places& places, const std::vector<std::string>& program);
// The environment it runs in: the command's own, on `display`.
std::vector<std::string> WineEnvironment(const std::string& display);

bool PrepareRenderPrefix(const Places& places, const std::string& display, std::string& problem);

}  // namespace frontend
