#pragma once
// Where one input's result goes, and what was found of it before any work.
// The plan makes these (Plan.h) and the checks across them read them
// (ResultClashes.h), so the record stands apart from both.
#include <string>

#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

struct Target {
    std::string path;  // as the user gave it, or the default one; "-" for standard output
    std::string file;  // where it is written: `path`, or the file a symbolic link there leads to
    const OutputFormat* format = nullptr;
    bool toStandardOutput = false;  // -o -
    // --no-clobber, and a file is there already where it goes (with --mask,
    // and one where its mask goes): the picture is skipped.
    bool kept = false;
    // --no-clobber --mask, and one of the two there already, but not the
    // other: the picture is rendered for the one missing, and the one there
    // is kept (ExistingResult.h says when it may stay beside the other).
    bool resultThere = false, maskThere = false;
    std::string problem;  // why it cannot be written, found before any work: its picture fails with it
    std::string maskPath, maskFile;  // --mask: the picture of its drops beside it, as `path` and `file` are
    // --recursive: the results' folder, below which the folders of `path`
    // that are not there yet are made as the result is written, and taken
    // back when it is not put in place (TempFiles.h); empty otherwise.
    std::string foldersBelow;
};

}  // namespace frontend
