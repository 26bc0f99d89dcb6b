#include "render/frontend/wine/Places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

std::string FromEnvironment(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

// An XDG folder: the variable's value when it is an absolute path (the XDG
// Base Directory convention has a relative one ignored), else empty.
std::string XdgFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

// The user's runtime folder: XDG_RUNTIME_DIR's, or where the system makes
// it for a login (/run/user/UID) when a command runs without one, as from
// cron, so that it and the user's other commands keep one record of the
// prefix's display; empty when there is none.
std::string RuntimeFolder() {
    const std::string given = XdgFolder("XDG_RUNTIME_DIR");
    if (!given.empty()) return given;
    const std::string system = "/run/user/" + std::to_string(getuid());
    struct stat st;
    return stat(system.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() ? system : "";
}

std::string Home() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/";
}

std::string Parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The folder the running program is in, as the kernel knows it (links resolved).
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? Parent(std::string(path, size_t(length))) : "";
}

bool MakeFolders(const std::string& folder, std::string& problem) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        problem = "cannot keep the command's state in " + ShownName(folder) + ": it is not a folder";
        return false;
    }
    if (folder != "/" && !MakeFolders(Parent(folder), problem)) return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make the folder " + ShownName(folder) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string PrivateFolderOf(const std::string& root) {
    const auto last = root.find_last_not_of('/');
    return (last == std::string::npos ? std::string() : root.substr(0, last + 1)) + "/" + OMBREL_PRIVATE_DIR;
}

std::string OwnInstallRoot() { return Parent(OwnFolder()); }

Places FindPlaces() {
    Places places;
    const std::string own = PrivateFolderOf(OwnInstallRoot());
    places.installed = access((own + "/ombrel_render_server.exe").c_str(), F_OK) == 0;
    std::string server, wineRun, prefix;
    if (places.installed) {
        server = own + "/ombrel_render_server.exe";
        wineRun = own + "/wine-run";
        places.xvfb = own + "/xvfb-private";
        places.xvfbWatcher = own + "/xvfb-watcher";
        const std::string cache = XdgFolder("XDG_CACHE_HOME");
        prefix = (cache.empty() ? Home() + "/.cache" : cache) + "/ombrel/render-prefix";
    } else {
        const std::string source = OMBREL_SOURCE_DIR, windowsBin = OMBREL_WINDOWS_BIN;
        server = windowsBin + "/ombrel_render_server.exe";
        wineRun = source + "/scripts/wine-run";
        places.xvfb = source + "/scripts/xvfb-private";
        places.xvfbWatcher = source + "/scripts/xvfb-watcher";
        // The render command's own prefix, never the tests' one.
        prefix = Parent(windowsBin) + "/render-prefix";
        places.sample = FromEnvironment("OMBREL_SAMPLE", source + "/samples/coffee.png");
        places.sampleResults = source + "/out";
    }
    places.server = FromEnvironment("OMBREL_RENDER_SERVER", server);
    places.wineRun = FromEnvironment("OMBREL_WINE_RUN", wineRun);
    places.prefix = FromEnvironment("OMBREL_RENDER_PREFIX", prefix);
    // The installed prefix's records in the user's runtime folder, which
    // goes with the session, as the processes they name do.
    const std::string runtime = RuntimeFolder();
    places.records = places.installed && places.prefix == prefix && !runtime.empty()
                         ? runtime + "/ombrel/render-prefix"
                         : places.prefix;
    places.outDir = FromEnvironment("OMBREL_OUT_DIR", "");
    if (!places.outDir.empty()) places.sampleResults = places.outDir;
    return places;
}

bool MakeStateFolders(const Places& places, std::string& problem) {
    return MakeFolders(Parent(places.prefix), problem) && MakeFolders(Parent(places.records), problem);
}

}  // namespace frontend
