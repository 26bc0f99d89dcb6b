#pragma once
// The pictures in a folder and all its subfolders, for --recursive: the
// files a picture's name (picture/PictureNames.h), each folder's entries in
// byte order, so that a walk of the same tree lists the same names in the
// same order on any machine. A symbolic link to a file is taken as the
// file; one to a folder is not followed, as find does not (a link may lead
// back up the tree).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace frontend {

using FileIdentity = std::pair<dev_t, ino_t>;

// Appends to `found` each picture below `folder`, named as `folder` plus
// the way down ("photos/a/b.jpg"). A subfolder that is `skip` (the
// results' folder) is not entered: a walk never takes results for inputs.
// False with `problem` when a folder cannot be read.
bool WalkFolder(const std::string& folder, const FileIdentity& skip, std::vector<std::string>& found,
                std::string& problem);

}  // namespace frontend
