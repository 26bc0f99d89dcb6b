#include "render/frontend/command/ResultClashes.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "render/frontend/command/ExistingResult.h"
#include "render/frontend/command/FoldedNames.h"
#include "render/frontend/command/Paths.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

using Identity = std::pair<dev_t, ino_t>;

bool FolderIdentity(const std::string& path, Identity& identity) {
    struct stat st;
    if (stat(FolderOf(path).c_str(), &st) != 0) return false;
    identity = {st.st_dev, st.st_ino};
    return true;
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

struct Entry {
    std::string name;
    size_t index;       // of the input
    bool input;         // the input's own name, or its result's
    bool mask = false;  // its result's mask (--mask)
};

}  // namespace

void FailSameFiles(const std::vector<Input>& inputs, std::vector<Target>& targets) {
    // folder -> its entries, results and inputs, by FoldedKey
    std::map<Identity, std::map<std::string, std::vector<Entry>>> folders;
    std::map<Identity, std::string> folderPaths;
    for (size_t i = 0; i < targets.size(); ++i) {
        Identity folder;
        const Target& target = targets[i];
        if (!target.problem.empty() || target.kept || target.toStandardOutput ||
            !FolderIdentity(target.file, folder))
            continue;
        const std::string name = NameOf(target.file);
        folders[folder][FoldedKey(name)].push_back({name, i, false});
        folderPaths.emplace(folder, FolderOf(target.file));
        Identity maskFolder;
        if (target.maskFile.empty() || !FolderIdentity(target.maskFile, maskFolder)) continue;
        const std::string maskName = NameOf(target.maskFile);
        folders[maskFolder][FoldedKey(maskName)].push_back({maskName, i, false, true});
        folderPaths.emplace(maskFolder, FolderOf(target.maskFile));
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        Identity folder;
        if (!FolderIdentity(inputs[i].file, folder)) continue;
        const auto there = folders.find(folder);
        if (there == folders.end()) continue;
        const std::string name = NameOf(inputs[i].file);
        const auto key = there->second.find(FoldedKey(name));
        if (key != there->second.end()) key->second.push_back({name, i, true});
    }
    std::vector<std::vector<std::string>> alsoOf(targets.size());
    std::vector<std::string> onInput(targets.size());
    std::vector<bool> byMask(targets.size());  // the clash is its mask's, not its result's
    for (auto& folder : folders) {
        FoldedNames names(folderPaths[folder.first]);
        for (auto& key : folder.second) {
            const std::vector<Entry>& entries = key.second;
            for (const Entry& result : entries) {
                if (result.input) continue;
                for (const Entry& other : entries) {
                    // An input of the very name was told by device and inode.
                    if (&other == &result || (other.input && other.name == result.name)) continue;
                    const bool exact = other.name == result.name;
                    if (!exact && !names.Same(result.name, other.name)) continue;
                    if (onInput[result.index].empty() && alsoOf[result.index].empty()) byMask[result.index] = result.mask;
                    if (other.input) {
                        onInput[result.index] = inputs[other.index].name;
                        continue;
                    }
                    const std::string of = ShownName(inputs[other.index].name);
                    const std::string& otherPath = other.mask ? targets[other.index].maskPath : targets[other.index].path;
                    alsoOf[result.index].push_back(exact ? of
                                                         : of + " (" + ShownName(otherPath) +
                                                               ", which the file system there takes for the same name)");
                }
            }
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string cannot = "cannot write " + ShownName(byMask[i] ? targets[i].maskPath : targets[i].path) + ": ";
        if (!onInput[i].empty())
            targets[i].problem = cannot + IsTheInput(onInput[i]);
        else if (!alsoOf[i].empty())
            targets[i].problem = cannot + "it is also the result of " + Listed(alsoOf[i]);
    }
}

}  // namespace frontend
