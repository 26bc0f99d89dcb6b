#include "render/frontend/command/Plan.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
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

std::string ResultName(const Input& input, const CommandLine& line) {
    if (!line.format.empty()) return StemOf(input.name) + line.suffix + line.format;
    // libvips opens a file to find its loader, and opening a named pipe
    // waits for a writer: only a regular file is asked about.
    struct stat st;
    const bool regular = stat(input.file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const char* type = regular ? vips_foreign_find_load(input.file.c_str()) : nullptr;
    vips_error_clear();
    const char* loader = type ? vips_nickname_find(g_type_from_name(type)) : nullptr;
    return StemOf(input.name) + line.suffix + DefaultExtension(input.name, loader ? loader : "");
}

// `folders` ("a/b") below `base`, made where missing; the folder they name.
bool MakeFolders(const std::string& base, const std::string& folders, std::string& made, std::string& problem) {
    made = base;
    size_t start = 0;
    while (start < folders.size()) {
        const size_t slash = std::min(folders.find('/', start), folders.size());
        made = InFolder(made, folders.substr(start, slash - start));
        if (mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = "cannot make the folder " + ShownName(made) + ": " + std::strerror(errno);
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// Whether --no-clobber keeps what is at `path`: a file, or a link, as cp -n
// has it; anything else there is refused as without it.
bool KeptThere(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// An option of how results are encoded, given for none it applies to,
// asks for something the command would not do: refused. (One that applies
// to some of a batch's results is named on the others' lines.)
bool EncodingOptionsApply(const CommandLine& line, const std::vector<Target>& targets, std::string& problem) {
    bool quality = false, webp = false;
    for (const Target& target : targets) {
        quality = quality || TakesQuality(target.format, line.lossless);
        webp = webp || target.format == OutputFormat::webp;
    }
    // What the results are instead: "; wet.png is PNG", "; none of the 3 results is one".
    const auto instead = [&targets](bool lossless) {
        if (targets.size() > 1) return "; none of the " + std::to_string(targets.size()) + " results is one";
        const OutputFormat format = targets.front().format;
        return "; " + ShownName(targets.front().path) + " is " +
               (lossless && format == OutputFormat::webp ? "lossless " : "") + FormatName(format);
    };
    if (line.quality && !quality) problem = "--quality applies to JPEG and lossy WebP results" + instead(line.lossless);
    else if (line.lossless && !webp) problem = "--lossless applies to WebP results" + instead(false);
    return problem.empty();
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

bool PlanTargets(const CommandLine& line, const Places& places, const std::vector<Input>& inputs,
                 std::vector<Target>& targets, std::string& problem) {
    targets.clear();
    if (line.output == standardStream) {
        if (isatty(1)) {
            problem = "-o - writes the picture to standard output, which is a terminal: "
                      "send it to a file or a pipe";
            return false;
        }
        Target target;
        target.path = target.file = standardStream;
        target.toStandardOutput = true;
        FormatOfName("x" + line.format, target.format);
        targets.assign(inputs.size(), target);
        return true;
    }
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
    } else if (const bool sample = line.inputs.empty() && line.filesFrom.empty();
               line.output.empty() && (sample || !places.outDir.empty())) {
        // The bundled sample's result goes to a folder of its own, made for it.
        folder = sample ? places.sampleResults : places.outDir;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = "cannot make the folder " + ShownName(folder) + ": " + std::strerror(errno);
            return false;
        }
    }

    if (line.recursive && folder.empty() && line.output.empty()) {
        // Beside their inputs, the results would be walked as inputs next time.
        problem = "--recursive puts the results below the folder --out-dir names; give one";
        return false;
    }

    std::map<Identity, std::string> inputIdentities;
    for (const Input& each : inputs) {
        const std::string& input = each.name;
        Identity identity;
        if (!IdentityOf(each.file, identity)) continue;
        const auto seen = inputIdentities.emplace(identity, input);
        if (!seen.second) {
            problem = seen.first->second == input
                          ? ShownName(input) + " is given twice"
                          : ShownName(input) + " and " + ShownName(seen.first->second) + " are the same file";
            return false;
        }
    }

    std::map<std::pair<Identity, std::string>, std::string> resultOf;  // (folder, name) -> input
    for (const Input& each : inputs) {
        const std::string& input = each.name;
        Target target;
        // Without a folder given, each result goes beside its input.
        std::string resultFolder = folder;
        if (line.output.empty() && !folder.empty() && !MakeFolders(folder, each.folders, resultFolder, problem))
            return false;
        target.path = !line.output.empty()                   ? line.output
                      : !folder.empty()                      ? InFolder(resultFolder, ResultName(each, line))
                      : input.find('/') == std::string::npos ? ResultName(each, line)
                                                             : InFolder(FolderOf(input), ResultName(each, line));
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
                          ", and an input is never overwritten" +
                          (line.suffix.empty() ? " (--suffix '' keeps its name: give another --out-dir)" : "");
                return false;
            }
        }
        target.kept = line.noClobber && KeptThere(target.path);
        if (target.kept) {
            target.file = target.path;
        } else if (!ResultFile(target.path, target.file, problem)) {
            problem = "cannot write " + shown + ": " + problem;
            return false;
        }
        const std::string targetFolder = FolderOf(target.file);
        if (!target.kept && !CheckFolder(targetFolder, shown, problem)) return false;
        const std::string name = NameOf(target.file);
        const size_t longest = LongestNameIn(targetFolder);
        if (!target.kept && name.size() > longest) {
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
    return EncodingOptionsApply(line, targets, problem);
}

}  // namespace frontend
