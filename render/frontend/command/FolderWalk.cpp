/*
 * Walks a folder tree depth first and collects the paths of its pictures. ReadEntries lists and
 * closes one folder before WalkFolder goes down into the next, so only one directory is open
 * however deep the tree is. The first folder that cannot be read ends the whole walk, and `found`
 * then keeps what was added before.
 */
#include "render/frontend/command/FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "render/frontend/command/Paths.h"
#include "render/frontend/picture/PictureNames.h"
#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

struct Entry {
    std::string name;
    bool folder;
};

bool ReadEntries(const std::string& folder, std::vector<Entry>& entries, std::string& problem) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        problem = ShownName(folder) + ": the folder cannot be read: " + std::strerror(errno);
        return false;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before the loop and again after each entry handled.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool folderHere = entry->d_type == DT_DIR;
        bool file = entry->d_type == DT_REG || entry->d_type == DT_LNK;
        // Some file systems do not tell the type. lstat, not stat, keeps a link to a folder from
        // passing for a folder, which would be entered.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (lstat(InFolder(folder, name).c_str(), &st) == 0) {
                folderHere = S_ISDIR(st.st_mode);
                file = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
            }
        }
        // A link is taken by its own name, whatever it leads to, but for a
        // folder: the picture's header check says what a link to nothing is.
        if (file && entry->d_type != DT_REG) {
            struct stat st;
            if (stat(InFolder(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) file = false;
        }
        if (folderHere || (file && IsPictureName(name))) entries.push_back({name, folderHere});
        errno = 0;
    }
    // Saved first, since closedir may change errno.
    const int error = errno;
    closedir(dir);
    if (error) {
        problem = ShownName(folder) + ": the folder cannot be read: " + std::strerror(error);
        return false;
    }
    // Plain byte order, whatever the locale: "B.jpg" comes before "a.jpg", and the folder "a" with
    // all below it before "a.jpg".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

}  // namespace

bool WalkFolder(const std::string& folder, const FileIdentity& skip, std::vector<std::string>& found,
                std::string& problem) {
    std::vector<Entry> entries;
    if (!ReadEntries(folder, entries, problem)) return false;
    for (const Entry& entry : entries) {
        const std::string path = InFolder(folder, entry.name);
        if (!entry.folder) {
            found.push_back(path);
            continue;
        }
        struct stat st;
        // Compared by device and inode, so the folder is known however its path is spelled. The
        // folder the walk starts at is not compared.
        if (lstat(path.c_str(), &st) == 0 && FileIdentity(st.st_dev, st.st_ino) == skip) continue;
        if (!WalkFolder(path, skip, found, problem)) return false;
    }
    return true;
}

}  // namespace frontend
