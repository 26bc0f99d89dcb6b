#pragma once
// What a result does to a file already where it goes, decided once here:
//  - a regular file you may write is replaced whole, by renaming the
//    complete result onto it; the new file keeps its permission bits and,
//    where the system lets you (as root, or a group you are in), its owner
//    and group. Its other hard links keep the old picture, as after mv.
//  - a symbolic link is written through, as `cp` and the shell's `>` do:
//    the file it leads to is replaced (as above) and the link stays. A link
//    that leads nowhere is refused, as `cp` refuses it: the file it would
//    make may lie anywhere.
//  - a regular file you may not write, a folder, a named pipe, a device
//    or a socket is refused, before any work.
//  - with --no-clobber, a file or a link there is kept (cp -n). With
//    --mask too, a result and its mask are a pair: where one of the two is
//    there and the other is not, the picture is rendered and the one there
//    is read back; only when it holds the very bytes this run makes of it
//    is the other written beside it. Otherwise the picture fails: a pair
//    never holds one run's result and another run's drops.
#include <string>

namespace frontend {

// The file a result named `path` is written to: `path`, or the file the
// symbolic link there leads to. False with `problem` (after "cannot write
// PATH: ") when the result may not go there.
bool ResultFile(const std::string& path, std::string& file, std::string& problem);

// Why a result may not go where `input` is (after "cannot write PATH: "):
// an input is never overwritten.
std::string IsTheInput(const std::string& input);

// Whether the file at `path` holds exactly what the open file `fd` holds
// from its start; false with `problem` (the system's words) when either
// cannot be read.
bool SameBytes(const std::string& path, int fd, bool& same, std::string& problem);

// Gives the new file `fd`, about to replace `file`, what it keeps of it;
// nothing when `file` is not there.
void KeepReplacedAttributes(int fd, const std::string& file);

}  // namespace frontend
