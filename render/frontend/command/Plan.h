#pragma once
// Which file each input's result goes to, checked before any work: the
// format is known, the folder is there, and no result can replace an input
// or another result (files compared by device and inode, so hard links and
// different spellings of one path count as the same file), the name fits
// the file system, and what is already there may be replaced
// (ExistingResult.h).
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Inputs.h"
#include "render/frontend/picture/OutputFormat.h"
#include "render/frontend/wine/Places.h"

namespace frontend {

struct Target {
    std::string path;  // as the user gave it, or the default one; "-" for standard output
    std::string file;  // where it is written: `path`, or the file a symbolic link there leads to
    OutputFormat format;
    bool toStandardOutput = false;  // -o -
    bool kept = false;              // --no-clobber, and a file is there already: the picture is skipped
};

// Makes the folders that results keep of their inputs (--recursive) below
// the results' folder.
bool PlanTargets(const CommandLine& line, const Places& places, const std::vector<Input>& inputs,
                 std::vector<Target>& targets, std::string& problem);

}  // namespace frontend
