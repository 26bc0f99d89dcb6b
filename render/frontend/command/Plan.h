#pragma once
// Which file each input's result goes to, checked before any work: the
// format is known, the folder is there, and no result can replace an input
// or another result (files compared by device and inode, so hard links and
// different spellings of one path count as the same file, and names by the
// rules of the file system they are on: FoldedNames.h), the name fits the
// file system, and what is already there may be replaced
// (ExistingResult.h).
//
// A problem of the command line (a folder that is not there, what -o names,
// a result that would be its own input) refuses the command; a problem of one result made from its input's name
// fails that picture alone, and every picture with a result that would be
// the same file fails so. An input that is the very file another input's
// result (or, with --mask, its mask) is written to is of an earlier run: it
// is left out, and replaced (or kept, with --no-clobber).
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/Inputs.h"
#include "render/frontend/command/Target.h"
#include "render/frontend/picture/OutputFormat.h"
#include "render/frontend/wine/Places.h"

namespace frontend {

// --mask: the result R.EXT's drops go to R-mask.png beside it.
constexpr const char* maskSuffix = "-mask.png";
std::string MaskPathOf(const std::string& result);

// Makes no folder: those that results keep of their inputs (--recursive)
// below the results' folder are made as each is written (Target.h); until
// then the checks of a result's folder look at the nearest one there.
// `inputs` loses those left out (their names listed in `leftOut`);
// `targets` gets one for each that stays. False, with `problem`, when the
// command line cannot be run.
bool PlanTargets(const CommandLine& line, const Places& places, std::vector<Input>& inputs,
                 std::vector<Target>& targets, std::vector<std::string>& leftOut, std::string& problem);

}  // namespace frontend
