#pragma once
// Where the command finds what it runs and keeps its state. Installed (its
// program in BIN/, beside LIB/ombrel/ with the server, the DLL and the
// scripts, as the package lays them), it runs those, keeps the render
// prefix in the user's cache ($XDG_CACHE_HOME/ombrel) and the prefix's
// display record and locks in the user's runtime folder ($XDG_RUNTIME_DIR/
// ombrel, or /run/user/UID/ombrel where the system made that folder and
// the variable is not set; beside the prefix without either). Run from its checkout (run.sh),
// it runs the checkout's build and keeps its state in the Windows build
// tree. Never from the current folder or PATH. The tests may point
// elsewhere through the environment (OMBREL_RENDER_SERVER, OMBREL_WINE_RUN,
// OMBREL_RENDER_PREFIX, OMBREL_SAMPLE, OMBREL_OUT_DIR).
#include <string>

namespace frontend {

struct Places {
    bool installed = false;
    std::string server, wineRun;  // the render server, Wine's runner
    std::string xvfb, xvfbWatcher;  // the scripts that start the prefix's Xvfb and the watcher that stops it
    std::string prefix;                 // the render prefix
    std::string records;  // the prefix's display record and locks: this path with each one's ending
    std::string sample;   // rendered when no input is given; empty when installed
    std::string sampleResults;  // the folder the sample's result goes to
    std::string outDir;         // the folder of results without -o or --out-dir; empty: beside each input
};

Places FindPlaces();

// Where an install under `root` (its program in ROOT/bin) keeps the server,
// the DLL and the scripts that run them: ROOT/lib/ombrel, as the build
// installs them.
std::string PrivateFolderOf(const std::string& root);
// The root of the install this program is in, if it is one: the parent of
// its own folder.
std::string OwnInstallRoot();

// Makes the folders the prefix and its records go in, where they are not
// yet (only the user may enter those it makes); false with `problem` set
// when it cannot.
bool MakeStateFolders(const Places& places, std::string& problem);

}  // namespace frontend
