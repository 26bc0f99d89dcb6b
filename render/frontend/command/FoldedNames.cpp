/*
 * Asks the file system itself whether two names are one file, by making the first in a probe
 * folder and then trying to make the second beside it. The probe folder is made at the first
 * question and used again, so Same removes what it made each time.
 */
#include "render/frontend/command/FoldedNames.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "render/frontend/command/Paths.h"

namespace frontend {

std::string FoldedKey(const std::string& name) {
    // Bytes that are not UTF-8 are compared as they are, as file systems do.
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr)) return name;
    // Decomposed first, then folded: "É" as one character and as E with a combining accent both
    // give the same key.
    gchar* decomposed = g_utf8_normalize(name.data(), gssize(name.size()), G_NORMALIZE_NFD);
    if (!decomposed) return name;
    gchar* folded = g_utf8_casefold(decomposed, -1);
    g_free(decomposed);
    std::string key = folded;
    g_free(folded);
    return key;
}

bool FoldedNames::Same(const std::string& a, const std::string& b) {
    if (!probe_) probe_ = std::make_unique<TempFolder>(folder_);
    if (!probe_->Made()) return false;
    const std::string first = InFolder(probe_->Path(), a), second = InFolder(probe_->Path(), b);
    const int made = open(first.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0) return false;
    close(made);
    const int other = open(second.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the second open fail with EEXIST when that name already leads to the first
    // file; any other error counts as different.
    const bool same = other < 0 && errno == EEXIST;
    if (other >= 0) {
        close(other);
        unlink(second.c_str());
    }
    unlink(first.c_str());
    return same;
}

}  // namespace frontend
