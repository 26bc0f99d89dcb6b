#include "render/frontend/wine/Places.h"

#include <cstdlib>

namespace frontend {

namespace {

std::string FromEnvironment(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

}  // namespace

Places FindPlaces() {
    const std::string source = OMBREL_SOURCE_DIR, windowsBin = OMBREL_WINDOWS_BIN;
    Places places;
    places.server = FromEnvironment("OMBREL_RENDER_SERVER", windowsBin + "/ombrel_render_server.exe");
    places.wineRun = FromEnvironment("OMBREL_WINE_RUN", source + "/scripts/wine-run");
    places.xvfb = source + "/scripts/xvfb-private";
    places.xvfbWatcher = source + "/scripts/xvfb-watcher";
    // The render command's own prefix, never the tests' one.
    const std::string buildTree = windowsBin.substr(0, windowsBin.find_last_of('/'));
    places.prefix = FromEnvironment("OMBREL_RENDER_PREFIX", buildTree + "/render-prefix");
    places.sample = FromEnvironment("OMBREL_SAMPLE", source + "/samples/coffee.png");
    places.outDir = FromEnvironment("OMBREL_OUT_DIR", source + "/out");
    return places;
}

}  // namespace frontend
