/*
 * Turns the command line into the list of inputs, by one of three ways: standard input copied to a
 * file, the bundled sample, or the names given and listed. In the last, each name stands for
 * itself or, under --recursive, for the pictures found below it, and the order of the names is
 * kept. The first problem ends the gathering, so `inputs` may be partly filled when it returns
 * false.
 */
#include "render/frontend/command/Inputs.h"

#include <sys/stat.h>

#include "render/frontend/command/FolderWalk.h"
#include "render/frontend/command/NameList.h"
#include "render/frontend/command/StandardInput.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

// The folders a result keeps of its input's name under --recursive.
bool KeptFolders(const std::string& name, std::string& folders, std::string& problem) {
    folders.clear();
    size_t start = 0;
    // Only parts with a slash after them are seen, so the file's own name is never added:
    // "photos//a/b.jpg" gives "photos", an empty part and "a", kept as "photos/a".
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            problem = "--recursive keeps an input's folders under the results' folder, and " + ShownName(name) +
                      " leads up out of them (..): give it from a folder above it";
            return false;
        }
        folders += (folders.empty() ? "" : "/") + part;
    }
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a folder named by the user is walked, unlike one met during
    // the walk.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool GatherInputs(const CommandLine& line, const Places& places, std::vector<Input>& inputs, std::string& problem) {
    inputs.clear();
    // Alone when given (CommandLine.h): a name "-" in a list is a file's.
    if (line.inputs.size() == 1 && line.inputs[0] == standardStream) {
        Input input{standardStream, "", ""};
        if (!CopyStandardInput(input.file, problem)) return false;
        inputs.push_back(input);
        return true;
    }
    if (line.inputs.empty() && line.filesFrom.empty()) {
        inputs.push_back({places.sample, places.sample, ""});
        return true;
    }
    std::vector<std::string> names = line.inputs;
    if (!line.filesFrom.empty() && !ReadNameList(line.filesFrom, line.nullSeparated, names, problem)) return false;

    // Stays 0, 0 with -o, or when the results' folder cannot be found: there is then no folder to
    // skip.
    FileIdentity results{0, 0};
    struct stat st;
    const std::string resultsFolder = line.outDir.empty() ? places.outDir : line.outDir;
    if (line.output.empty() && stat(resultsFolder.c_str(), &st) == 0) results = {st.st_dev, st.st_ino};

    for (const std::string& name : names) {
        std::vector<std::string> found;
        if (line.recursive && IsFolder(name)) {
            if (!WalkFolder(name, results, found, problem)) return false;
        } else {
            // Without --recursive a folder's name is passed on as a file's would be.
            found.push_back(name);
        }
        for (const std::string& each : found) {
            Input input{each, each, ""};
            // Taken from the whole path, so the named folder is kept too. A name with .. is
            // refused here only once a picture is found under it.
            if (line.recursive && !KeptFolders(each, input.folders, problem)) return false;
            inputs.push_back(input);
        }
    }
    // Counted after the walk: -o goes with a folder that holds a single picture.
    if (!line.output.empty() && inputs.size() > 1) {
        problem = OneResultOnly(inputs.size());
        return false;
    }
    return true;
}

}  // namespace frontend
