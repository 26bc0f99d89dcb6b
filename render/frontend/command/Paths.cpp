/*
 * Splits and joins paths as text at their slashes, asking the system only for the name limit.
 */
#include "render/frontend/command/Paths.h"

#include <climits>
#include <unistd.h>

namespace frontend {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    // Trailing slashes are dropped, so "a//" joins like "a". A folder of slashes alone, or an
    // empty one, puts the name under the root.
    const auto last = folder.find_last_not_of('/');
    return (last == std::string::npos ? std::string() : folder.substr(0, last + 1)) + "/" + name;
}

size_t LongestNameIn(const std::string& folder) {
    // pathconf gives -1 both on failure and for no limit; NAME_MAX stands in then.
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : NAME_MAX;
}

std::string CutName(const std::string& name, size_t bytes) {
    // Returning here keeps name[bytes], the first byte cut off, within the name below. "aé" is 3
    // bytes: cut to 2, it backs up to 1 and gives "a".
    if (name.size() <= bytes) return name;
    // A UTF-8 continuation byte is 10xxxxxx: cut before the character it belongs to.
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
    return name.substr(0, bytes);
}

}  // namespace frontend
