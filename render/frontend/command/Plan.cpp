#include "render/frontend/command/Plan.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::string StemOf(const std::string& path) {
    const std::string name = NameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IdentityOf(const std::string& path, Identity& identity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    identity = {st.st_dev, st.st_ino};
    return true;
}

std::string ResultName(const std::string& input) {
    // libvips opens a file to find its loader, and opening a named pipe
    // waits for a writer: only a regular file is asked about.
    struct stat st;
    const bool regular = stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const char* loader = regular ? vips_foreign_find_load(input.c_str()) : nullptr;
    vips_error_clear();
    return StemOf(input) + "-rain" + DefaultExtension(input, loader ? loader : "");
}

// `shownTarget` as ShownName gives it.
bool CheckFolder(const std::string& folder, const std::string& shownTarget, std::string& problem) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        problem = "cannot write " + shownTarget + ": no folder " + ShownName(folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = "cannot write " + shownTarget + ": " + ShownName(folder) + " is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        problem = "cannot write " + shownTarget + ": the folder " + ShownName(folder) +
                  " is not writable: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool PlanTargets(const CommandLine& line, const Places& places, const std::vector<std::string>& inputs,
                 std::vector<Target>& targets, std::string& problem) {
    targets.clear();
    std::string folder;
    if (!line.outDir.empty()) {
        folder = line.outDir;
        struct stat st;
        if (stat(folder.c_str(), &st) != 0) {
            problem = "--out-dir " + ShownName(folder) + ": " +
                      (errno == ENOENT ? std::string("no such folder") : std::strerror(errno));
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            problem = "--out-dir " + ShownName(folder) + ": is a file, not a folder";
            return false;
        }
    } else if (line.output.empty() && (line.inputs.empty() || !places.outDir.empty())) {
        // The bundled sample's result goes to a folder of its own, made for it.
        folder = line.inputs.empty() ? places.sampleResults : places.outDir;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = "cannot make the folder " + ShownName(folder) + ": " + std::strerror(errno);
            return false;
        }
    }

    std::map<Identity, std::string> inputIdentities;
    for (const std::string& input : inputs) {
        Identity identity;
        if (!IdentityOf(input, identity)) continue;
        const auto seen = inputIdentities.emplace(identity, input);
        if (!seen.second) {
            problem = seen.first->second == input
                          ? ShownName(input) + " is given twice"
                          : ShownName(input) + " and " + ShownName(seen.first->second) + " are the same file";
            return false;
        }
    }

    std::map<std::pair<Identity, std::string>, std::string> resultOf;  // (folder, name) -> input
    for (const std::string& input : inputs) {
        Target target;
        // Without a folder given, each result goes beside its input.
        target.path = !line.output.empty()                ? line.output
                      : !folder.empty()                   ? InFolder(folder, ResultName(input))
                      : input.find('/') == std::string::npos ? ResultName(input)
                                                             : InFolder(FolderOf(input), ResultName(input));
        const std::string shown = ShownName(target.path);
        struct stat st;
        if (!line.output.empty() && stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            problem = "cannot write " + shown + ": it is a folder (-o names a file; " +
                      "for results in a folder give --out-dir " + shown + ")";
            return false;
        }
        if (!FormatOfName(target.path, target.format)) {
            OutputFormat alone;
            problem = FormatOfName("x" + NameOf(target.path), alone)
                          ? "cannot write " + shown + ": " + ShownName(NameOf(target.path)) +
                                " is an extension with no name before it"
                          : "cannot write " + shown + ": it writes " + WritableExtensions() +
                                ", chosen by the output's extension";
            return false;
        }
        if (stat(target.path.c_str(), &st) == 0) {
            const auto input = inputIdentities.find({st.st_dev, st.st_ino});
            if (input != inputIdentities.end()) {
                problem = "cannot write " + shown + ": it is the input " + ShownName(input->second) +
                          ", and an input is never overwritten";
                return false;
            }
        }
        if (!ResultFile(target.path, target.file, problem)) {
            problem = "cannot write " + shown + ": " + problem;
            return false;
        }
        const std::string targetFolder = FolderOf(target.file);
        if (!CheckFolder(targetFolder, shown, problem)) return false;
        const std::string name = NameOf(target.file);
        const size_t longest = LongestNameIn(targetFolder);
        if (name.size() > longest) {
            problem = "cannot write " + shown + ": its name is " + std::to_string(name.size()) +
                      " bytes long, and the file system there takes at most " + std::to_string(longest);
            return false;
        }
        Identity folderIdentity;
        IdentityOf(targetFolder, folderIdentity);
        const auto claimed = resultOf.emplace(std::make_pair(folderIdentity, name), input);
        if (!claimed.second) {
            problem = ShownName(claimed.first->second) + " and " + ShownName(input) + " would both be written to " + shown;
            return false;
        }
        targets.push_back(target);
    }
    return true;
}

}  // namespace frontend
