#include "render/frontend/command/Plan.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/command/ResultClashes.h"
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

}  // namespace

std::string MaskPathOf(const std::string& result) {
    const std::string name = NameOf(result);
    const auto dot = name.find_last_of('.');
    const size_t extension = dot == std::string::npos || dot == 0 ? 0 : name.size() - dot;
    return result.substr(0, result.size() - extension) + maskSuffix;
}

namespace {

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

// `folder`, or where it is not there yet (a result's own folders below
// `base`, made as it is written), the nearest folder above it that is, or
// whatever stands in the way of one: what the checks of a result's folder
// look at.
std::string NearestThere(const std::string& folder, const std::string& base) {
    std::string nearest = folder;
    struct stat st;
    while (!base.empty() && nearest.size() > base.size() && stat(nearest.c_str(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR))
        nearest = FolderOf(nearest);
    return nearest;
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
    bool quality = false, lossless = false;
    for (const Target& target : targets) {
        quality = quality || TakesQuality(*target.format, line.lossless);
        lossless = lossless || target.format->lossless;
    }
    // What the results are instead: "; wet.png is PNG", "; none of the 3 results is one".
    const auto instead = [&targets](bool asLossless) {
        if (targets.size() > 1) return "; none of the " + std::to_string(targets.size()) + " results is one";
        const OutputFormat& format = *targets.front().format;
        return "; " + ShownName(targets.front().path) + " is " +
               (asLossless && format.lossless ? "lossless " : "") + format.name;
    };
    if (line.quality && !quality) problem = "--quality applies to " + QualityFormats() + " results" + instead(line.lossless);
    else if (line.lossless && !lossless) problem = "--lossless applies to " + LosslessFormats() + " results" + instead(false);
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

// Where the result of `input` goes and whether it can go there, but for
// the other inputs and results: a problem after "cannot write PATH: " in
// the target's `problem`, or `problem` when it is the whole command's (no
// folder for the results, or one that is not writable). False then.
bool TargetOf(const CommandLine& line, const std::string& folder, const Input& input, Target& target,
              std::string& problem) {
    // Without a folder given, each result goes beside its input.
    std::string resultFolder = folder;
    if (line.output.empty() && !folder.empty() && !input.folders.empty()) {
        resultFolder = InFolder(folder, input.folders);
        target.foldersBelow = folder;
    }
    target.path = !line.output.empty()                        ? line.output
                  : !folder.empty()                           ? InFolder(resultFolder, ResultName(input, line))
                  : input.name.find('/') == std::string::npos ? ResultName(input, line)
                                                              : InFolder(FolderOf(input.name), ResultName(input, line));
    const std::string shown = ShownName(target.path);
    struct stat st;
    if (!line.output.empty() && stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        target.problem = "cannot write " + shown + ": it is a folder (-o names a file; " +
                         "for results in a folder give --out-dir " + shown + ")";
        return true;
    }
    if (!FormatOfName(target.path, target.format)) {
        const OutputFormat* alone = nullptr;
        target.problem = FormatOfName("x" + NameOf(target.path), alone)
                             ? "cannot write " + shown + ": " + ShownName(NameOf(target.path)) +
                                   " is an extension with no name before it"
                             : "cannot write " + shown + ": it writes " + WritableExtensions() +
                                   ", chosen by the output's extension";
        return true;
    }
    if (line.mask) target.maskPath = MaskPathOf(target.path);
    target.resultThere = line.noClobber && KeptThere(target.path);
    target.maskThere = line.mask && line.noClobber && KeptThere(target.maskPath);
    target.kept = target.resultThere && (!line.mask || target.maskThere);
    if (target.kept) {
        target.resultThere = target.maskThere = false;
        target.file = target.path;
        target.maskFile = target.maskPath;
        return true;
    }
    // The result, and its mask beside it, checked alike.
    const auto place = [&](const std::string& path, std::string& file, bool there) {
        // What --no-clobber keeps is read, never written.
        if (there) {
            file = path;
            return true;
        }
        const std::string shownPath = ShownName(path);
        if (!ResultFile(path, file, target.problem)) {
            target.problem = "cannot write " + shownPath + ": " + target.problem;
            return true;
        }
        const std::string targetFolder = NearestThere(FolderOf(file), target.foldersBelow);
        if (!CheckFolder(targetFolder, shownPath, problem)) return false;
        const std::string name = NameOf(file);
        const size_t longest = LongestNameIn(targetFolder);
        if (name.size() > longest)
            target.problem = "cannot write " + shownPath + ": its name is " + std::to_string(name.size()) +
                             " bytes long, and the file system there takes at most " + std::to_string(longest);
        return true;
    };
    if (!place(target.path, target.file, target.resultThere)) return false;
    return !line.mask || !target.problem.empty() || place(target.maskPath, target.maskFile, target.maskThere);
}

}  // namespace

bool PlanTargets(const CommandLine& line, const Places& places, std::vector<Input>& inputs,
                 std::vector<Target>& targets, std::vector<std::string>& leftOut, std::string& problem) {
    targets.clear();
    leftOut.clear();
    if (line.output == standardStream) {
        if (line.mask) {
            problem = "--mask writes a picture beside each result, and -o - writes the result to standard output: "
                      "give a file for it";
            return false;
        }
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
    const bool named = !line.output.empty();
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

    std::map<Identity, size_t> inputOf;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Identity identity;
        if (!IdentityOf(inputs[i].file, identity)) continue;
        const auto seen = inputOf.emplace(identity, i);
        if (!seen.second) {
            const std::string& first = inputs[seen.first->second].name;
            const std::string& input = inputs[i].name;
            problem = first == input ? ShownName(input) + " is given twice"
                                     : ShownName(input) + " and " + ShownName(first) + " are the same file";
            return false;
        }
    }

    // Each result, and the input it would be written onto, if any, and so
    // for its mask. A result that would be its own input, or a problem of
    // what -o names, is the command line's.
    std::vector<Target> all(inputs.size());
    std::vector<long> onto(inputs.size(), -1), maskOnto(inputs.size(), -1);
    for (size_t i = 0; i < inputs.size(); ++i) {
        Target& target = all[i];
        if (!TargetOf(line, folder, inputs[i], target, problem)) return false;
        if (named && !target.problem.empty()) {
            problem = target.problem;
            return false;
        }
        Identity identity;
        if (line.mask && target.problem.empty() && IdentityOf(target.maskPath, identity)) {
            const auto masked = inputOf.find(identity);
            if (masked != inputOf.end()) maskOnto[i] = long(masked->second);
        }
        const auto input = IdentityOf(target.path, identity) ? inputOf.find(identity) : inputOf.end();
        if (input == inputOf.end()) continue;
        if (named || input->second == i) {
            problem = "cannot write " + ShownName(target.path) + ": " + IsTheInput(inputs[input->second].name) +
                      (!named && line.suffix.empty() ? " (--suffix '' keeps its name: give another --out-dir)" : "");
            return false;
        }
        onto[i] = long(input->second);
    }

    // An input that is the very file, by its own name in its own folder,
    // that another input's result or mask goes to: an earlier run's,
    // replaced (unless its input is itself left out, so a chain of them
    // alternates).
    std::vector<long> earlierOf(inputs.size(), -1);
    const auto earlier = [&](long i, const std::string& path, const std::string& file) {
        Identity inputFolder, targetFolder;
        return i >= 0 && file == path && NameOf(inputs[size_t(i)].file) == NameOf(path) &&
               IdentityOf(FolderOf(inputs[size_t(i)].file), inputFolder) &&
               IdentityOf(FolderOf(path), targetFolder) && inputFolder == targetFolder;
    };
    for (size_t j = 0; j < inputs.size(); ++j) {
        if (!all[j].problem.empty()) continue;
        if (earlier(onto[j], all[j].path, all[j].file)) earlierOf[size_t(onto[j])] = long(j);
        if (maskOnto[j] != long(j) && earlier(maskOnto[j], all[j].maskPath, all[j].maskFile))
            earlierOf[size_t(maskOnto[j])] = long(j);
    }
    // Names only grow along a chain, so it never comes back to where it began.
    std::vector<int> kept(inputs.size(), -1);  // -1 not known yet
    const std::function<bool(size_t)> keeps = [&](size_t i) {
        if (kept[i] < 0) kept[i] = earlierOf[i] < 0 || !keeps(size_t(earlierOf[i]));
        return kept[i] == 1;
    };
    const auto replaces = [&](size_t j, long i) { return earlierOf[size_t(i)] == long(j) && !keeps(size_t(i)); };
    for (size_t j = 0; j < inputs.size(); ++j) {
        if (!all[j].problem.empty()) continue;
        if (onto[j] >= 0 && !replaces(j, onto[j]))
            all[j].problem = "cannot write " + ShownName(all[j].path) + ": " + IsTheInput(inputs[size_t(onto[j])].name);
        else if (maskOnto[j] >= 0 && !replaces(j, maskOnto[j]))
            all[j].problem =
                "cannot write " + ShownName(all[j].maskPath) + ": " + IsTheInput(inputs[size_t(maskOnto[j])].name);
    }

    std::vector<Input> stay;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (keeps(i)) {
            stay.push_back(inputs[i]);
            targets.push_back(all[i]);
        } else {
            leftOut.push_back(inputs[i].name);
        }
    }
    inputs = stay;
    FailSameFiles(inputs, targets);
    return EncodingOptionsApply(line, targets, problem);
}

}  // namespace frontend
