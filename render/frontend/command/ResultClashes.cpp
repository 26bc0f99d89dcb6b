#include "render/frontend/command/ResultClashes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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

// Where a file goes, as its clashes are told: the nearest of its folders
// that is there (its device and inode, and its path), and the way down from
// it to the file, through the folders a result makes that are not there
// yet ("a/b.png"; the name alone when its folder is there).
struct Place {
    Identity folder;
    std::string folderPath, way;
};

bool PlaceOf(const std::string& path, Place& place) {
    place.way = NameOf(path);
    std::string folder = FolderOf(path);
    struct stat st;
    while (stat(folder.c_str(), &st) != 0) {
        const std::string above = FolderOf(folder);
        if ((errno != ENOENT && errno != ENOTDIR) || above == folder) return false;
        place.way = NameOf(folder) + "/" + place.way;
        folder = above;
    }
    place.folder = {st.st_dev, st.st_ino};
    place.folderPath = folder;
    return true;
}

// The way down without its last step: the folders to be made.
std::string FoldersOf(const std::string& way) {
    const auto slash = way.find_last_of('/');
    return slash == std::string::npos ? "" : way.substr(0, slash);
}

// Whether the file system takes two ways down the same folder for one: at
// each step the same name, or two it stores as one.
bool SameWay(FoldedNames& names, const std::string& a, const std::string& b) {
    size_t startA = 0, startB = 0;
    while (true) {
        const size_t endA = std::min(a.find('/', startA), a.size()), endB = std::min(b.find('/', startB), b.size());
        const std::string stepA = a.substr(startA, endA - startA), stepB = b.substr(startB, endB - startB);
        if (stepA != stepB && !names.Same(stepA, stepB)) return false;
        if (endA == a.size() || endB == b.size()) return endA == a.size() && endB == b.size();
        startA = endA + 1;
        startB = endB + 1;
    }
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

struct Entry {
    std::string way;    // Place's
    size_t index;       // of the input
    bool input;         // the input's own name, or its result's
    bool mask = false;  // its result's mask (--mask)
};

}  // namespace

void FailSameFiles(const std::vector<Input>& inputs, std::vector<Target>& targets) {
    // folder there, and the folders below it to be made, by FoldedKey ->
    // its entries, results and inputs, by FoldedKey
    using Folder = std::pair<Identity, std::string>;
    std::map<Folder, std::map<std::string, std::vector<Entry>>> folders;
    std::map<Folder, std::string> folderPaths;
    const auto add = [&](const std::string& file, Entry entry) {
        Place place;
        if (!PlaceOf(file, place)) return;
        entry.way = place.way;
        const Folder folder{place.folder, FoldedKey(FoldersOf(place.way))};
        folders[folder][FoldedKey(NameOf(place.way))].push_back(entry);
        folderPaths.emplace(folder, place.folderPath);
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        if (!target.problem.empty() || target.kept || target.toStandardOutput) continue;
        add(target.file, {"", i, false});
        if (!target.maskFile.empty()) add(target.maskFile, {"", i, false, true});
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        Place place;
        if (!PlaceOf(inputs[i].file, place)) continue;
        const auto there = folders.find({place.folder, FoldedKey(FoldersOf(place.way))});
        if (there == folders.end()) continue;
        const auto key = there->second.find(FoldedKey(NameOf(place.way)));
        if (key != there->second.end()) key->second.push_back({place.way, i, true});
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
                    if (&other == &result || (other.input && other.way == result.way)) continue;
                    const bool exact = other.way == result.way;
                    if (!exact && !SameWay(names, result.way, other.way)) continue;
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
