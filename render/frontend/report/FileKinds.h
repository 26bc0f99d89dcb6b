#pragma once
// What a file is, in the words a refusal gives: only regular files are
// read as pictures or replaced by results.
#include <sys/types.h>

#include <string>

namespace frontend {

// "a folder", "a named pipe (FIFO)", "a character device", "a block
// device", "a socket", "a symbolic link" or "a regular file".
const char* KindOf(mode_t mode);

// What the symbolic link `path` holds: where it leads.
std::string WhereLinkLeads(const std::string& path);

}  // namespace frontend
