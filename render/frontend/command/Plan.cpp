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
#include "render/frontend/command/FoldedNames.h"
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

std::string IsTheInput(const std::string& input) {
    return "it is the input " + ShownName(input) + ", and an input is never overwritten";
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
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
// the other inputs and results. A problem after "cannot write PATH: ";
// `global` when it is the whole command's (its folder).
Target TargetOf(const CommandLine& line, const std::string& folder, const std::string& input, bool& global) {
    Target target;
    global = false;
    target.path = line.output.empty() ? InFolder(folder, ResultName(input)) : line.output;
    const std::string shown = ShownName(target.path);
    std::string& problem = target.problem;
    struct stat st;
    if (!line.output.empty() && stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        problem = "cannot write " + shown + ": it is a folder (-o names a file; " +
                  "for results in a folder give --out-dir " + shown + ")";
        return target;
    }
    if (!FormatOfName(target.path, target.format)) {
        OutputFormat alone;
        problem = FormatOfName("x" + NameOf(target.path), alone)
                      ? "cannot write " + shown + ": " + ShownName(NameOf(target.path)) +
                            " is an extension with no name before it"
                      : "cannot write " + shown + ": it writes " + WritableExtensions() +
                            ", chosen by the output's extension";
        return target;
    }
    if (!ResultFile(target.path, target.file, problem)) {
        problem = "cannot write " + shown + ": " + problem;
        return target;
    }
    const std::string targetFolder = FolderOf(target.file);
    if (!CheckFolder(targetFolder, shown, problem)) {
        global = true;
        return target;
    }
    const std::string name = NameOf(target.file);
    const size_t longest = LongestNameIn(targetFolder);
    if (name.size() > longest)
        problem = "cannot write " + shown + ": its name is " + std::to_string(name.size()) +
                  " bytes long, and the file system there takes at most " + std::to_string(longest);
    return target;
}

// The results that would be the same file: the same name in one folder, or
// names the folder's file system takes for one. Each such picture fails,
// naming the others; so does a result the file system would write onto an
// input of the command under another name (which device and inode do not
// show where the file system makes up its inode numbers, as FUSE's FAT does).
void FailSameFiles(const std::vector<std::string>& inputs, std::vector<Target>& targets) {
    struct Entry {
        std::string name;
        size_t index;
        bool input;
    };
    // folder -> its entries, results and inputs, by FoldedKey
    std::map<Identity, std::map<std::string, std::vector<Entry>>> folders;
    std::map<Identity, std::string> folderPaths;
    for (size_t i = 0; i < targets.size(); ++i) {
        Identity folder;
        if (!targets[i].problem.empty() || !IdentityOf(FolderOf(targets[i].file), folder)) continue;
        const std::string name = NameOf(targets[i].file);
        folders[folder][FoldedKey(name)].push_back({name, i, false});
        folderPaths.emplace(folder, FolderOf(targets[i].file));
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        Identity folder;
        if (!IdentityOf(FolderOf(inputs[i]), folder)) continue;
        const auto there = folders.find(folder);
        if (there == folders.end()) continue;
        const std::string name = NameOf(inputs[i]);
        const auto key = there->second.find(FoldedKey(name));
        if (key != there->second.end()) key->second.push_back({name, i, true});
    }
    std::vector<std::vector<std::string>> alsoOf(targets.size());
    std::vector<std::string> onInput(targets.size());
    for (auto& folder : folders) {
        FoldedNames names(folderPaths[folder.first]);
        for (auto& key : folder.second) {
            const std::vector<Entry>& entries = key.second;
            for (const Entry& result : entries) {
                if (result.input) continue;
                for (const Entry& other : entries) {
                    if (&other == &result || (other.input && other.name == result.name)) continue;
                    const bool exact = other.name == result.name;
                    if (!exact && !names.Same(result.name, other.name)) continue;
                    if (other.input) {
                        onInput[result.index] = inputs[other.index];
                        continue;
                    }
                    alsoOf[result.index].push_back(
                        exact ? ShownName(inputs[other.index])
                              : ShownName(inputs[other.index]) + " (" + ShownName(targets[other.index].path) +
                                    ", which the file system there takes for the same name)");
                }
            }
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string cannot = "cannot write " + ShownName(targets[i].path) + ": ";
        if (!onInput[i].empty()) targets[i].problem = cannot + IsTheInput(onInput[i]);
        else if (!alsoOf[i].empty()) targets[i].problem = cannot + "it is also the result of " + Listed(alsoOf[i]);
    }
}

}  // namespace

bool PlanTargets(const CommandLine& line, const Places& places, std::vector<std::string>& inputs,
                 std::vector<Target>& targets, std::vector<std::string>& leftOut, std::string& problem) {
    targets.clear();
    leftOut.clear();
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
    } else if (!named) {
        folder = places.outDir;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = "cannot make the folder " + ShownName(folder) + ": " + std::strerror(errno);
            return false;
        }
    }

    std::map<Identity, size_t> inputOf;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Identity identity;
        if (!IdentityOf(inputs[i], identity)) continue;
        const auto seen = inputOf.emplace(identity, i);
        if (!seen.second) {
            const std::string& first = inputs[seen.first->second];
            problem = first == inputs[i] ? ShownName(inputs[i]) + " is given twice"
                                         : ShownName(inputs[i]) + " and " + ShownName(first) + " are the same file";
            return false;
        }
    }

    // Each result, and the input it would be written onto, if any.
    std::vector<Target> all;
    std::vector<long> onto(inputs.size(), -1);
    for (size_t i = 0; i < inputs.size(); ++i) {
        bool global = false;
        all.push_back(TargetOf(line, folder, inputs[i], global));
        Target& target = all.back();
        if (global || (named && !target.problem.empty())) {
            problem = target.problem;
            return false;
        }
        Identity identity;
        const auto input = IdentityOf(target.path, identity) ? inputOf.find(identity) : inputOf.end();
        if (input == inputOf.end()) continue;
        if (named) {
            problem = "cannot write " + ShownName(target.path) + ": " + IsTheInput(inputs[input->second]);
            return false;
        }
        onto[i] = long(input->second);
    }

    // An input that is the very file, by its own name in its own folder,
    // that another input's result goes to: an earlier result, replaced
    // (unless its input is itself left out, so a chain of them alternates).
    std::vector<long> resultOf(inputs.size(), -1);
    for (size_t j = 0; j < inputs.size(); ++j) {
        if (onto[j] < 0 || !all[j].problem.empty() || all[j].file != all[j].path) continue;
        const size_t i = size_t(onto[j]);
        Identity inputFolder, targetFolder;
        if (NameOf(inputs[i]) == NameOf(all[j].path) && IdentityOf(FolderOf(inputs[i]), inputFolder) &&
            IdentityOf(FolderOf(all[j].path), targetFolder) && inputFolder == targetFolder)
            resultOf[i] = long(j);
    }
    std::vector<int> kept(inputs.size(), -1);  // -1 not known yet
    const std::function<bool(size_t)> keeps = [&](size_t i) {
        if (kept[i] < 0) kept[i] = resultOf[i] < 0 || !keeps(size_t(resultOf[i]));
        return kept[i] == 1;
    };
    for (size_t j = 0; j < inputs.size(); ++j) {
        if (onto[j] < 0 || !all[j].problem.empty()) continue;
        const size_t i = size_t(onto[j]);
        if (!(resultOf[i] == long(j) && !keeps(i)))
            all[j].problem = "cannot write " + ShownName(all[j].path) + ": " + IsTheInput(inputs[i]);
    }

    std::vector<std::string> stay;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (keeps(i)) {
            stay.push_back(inputs[i]);
            targets.push_back(all[i]);
        } else {
            leftOut.push_back(inputs[i]);
        }
    }
    inputs = stay;
    FailSameFiles(inputs, targets);
    return true;
}

}  // namespace frontend
