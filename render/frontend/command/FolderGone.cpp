/*
 * Asks stat about the results' folder, or the file's own where foldersBelow is empty: ENOENT,
 * ENOTDIR or something there that is no folder counts as gone, any other error does not.
 */
#include "render/frontend/command/FolderGone.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "render/frontend/command/Paths.h"

namespace frontend {

bool FolderGone(const Target& target) {
    const std::string folder = target.foldersBelow.empty() ? FolderOf(target.file) : target.foldersBelow;
    struct stat st;
    return stat(folder.c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(st.st_mode);
}

}  // namespace frontend
