#pragma once
// One picture of the command as its batch renders it: the input, where its
// result goes, and what its header said before anything started.
#include <string>

#include "render/frontend/command/Plan.h"
#include "render/frontend/picture/PictureHeader.h"

namespace frontend {

struct Job {
    int index = 0;      // 1-based, in the order given
    std::string input;  // as the user gave it, listed or found
    std::string file;   // what is read: `input`, or standard input's copy
    Target target;
    PictureHeader header;
    std::string refused;  // why it fails, found before any work: said in its turn, not rendered
};

}  // namespace frontend
