#pragma once
// The command's inputs, in order: the arguments, then the names of the
// --files-from list; under --recursive each folder among them is walked
// (FolderWalk.h) for its pictures, in its place. With none of either, the
// bundled sample.
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/wine/Places.h"

namespace frontend {

struct Input {
    std::string name;     // as given, listed or found: what the lines show
    std::string file;     // what is read: the name, or standard input's copy
    // Under --recursive, the folders its result keeps below the results'
    // folder: those of its name, less a leading / and any . ("photos/a"
    // for photos/a/b.jpg and for /photos/./a/b.jpg); empty otherwise.
    std::string folders;
};

// False with `problem` when the command line cannot be run: a list or a
// folder that cannot be read, a name that leads up out of the results'
// folder under --recursive (..), more than one input for -o. `inputs` may
// come out empty: a list or folders with no picture.
bool GatherInputs(const CommandLine& line, const Places& places, std::vector<Input>& inputs, std::string& problem);

}  // namespace frontend
