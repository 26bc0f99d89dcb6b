#pragma once
// Where the command finds what it runs: the server, Wine's runner, the
// scripts that start the render prefix's Xvfb and its watcher, the render
// prefix, the bundled sample and the default output folder. Built in
// from the checkout; run.sh and the tests may point elsewhere through the
// environment (OMBREL_RENDER_SERVER, OMBREL_WINE_RUN, OMBREL_RENDER_PREFIX,
// OMBREL_SAMPLE, OMBREL_OUT_DIR).
#include <string>

namespace frontend {

struct Places {
    std::string server, wineRun, xvfb, xvfbWatcher, prefix, sample, outDir;
};

Places FindPlaces();

}  // namespace frontend
