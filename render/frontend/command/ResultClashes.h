#pragma once
// The results of one command that would be the same file: the same name in
// one folder, or names the folder's file system takes for one
// (FoldedNames.h). Each such picture fails, naming the others; so does a
// result the file system would write onto an input under another name,
// which device and inode do not show where the file system makes up its
// inode numbers per name (FUSE's FAT does).
#include <vector>

#include "render/frontend/command/Inputs.h"
#include "render/frontend/command/Target.h"

namespace frontend {

// `targets[i]` is the result of `inputs[i]`; those with a problem already,
// or kept, are passed over.
void FailSameFiles(const std::vector<Input>& inputs, std::vector<Target>& targets);

}  // namespace frontend
