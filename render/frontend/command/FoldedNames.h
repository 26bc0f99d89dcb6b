#pragma once
// Whether the file system a folder is on stores two different names as one
// file. FAT and exFAT (SD cards, USB sticks) fold case, ext4's casefold
// folders fold case and Unicode's forms, APFS and ZFS may normalise
// Unicode: no rule of ours can know what a folder does, so the file system
// is asked, in a hidden folder of the command's own made inside that
// folder (where it takes the folder's rules). Only names that some file
// system could take for one (FoldedKey) are asked about.
#include <memory>
#include <string>

#include "render/frontend/command/TempFiles.h"

namespace frontend {

// The same for two names that a file system may store as one (they differ
// in case, or in the Unicode form of a character), different otherwise.
std::string FoldedKey(const std::string& name);

class FoldedNames {
public:
    explicit FoldedNames(const std::string& folder) : folder_(folder) {}

    // Whether the folder takes `a` and `b`, two different names, for one
    // file; false when it cannot be asked.
    bool Same(const std::string& a, const std::string& b);

private:
    std::string folder_;
    std::unique_ptr<TempFolder> probe_;  // made at the first question
};

}  // namespace frontend
