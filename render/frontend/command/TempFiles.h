#pragma once
// Results are written to a temporary file beside their target and renamed
// into place only when complete. Every temporary file is known here until
// it is renamed or removed, so an interrupted command removes them all; and
// each is locked by its command while it lives, so the file of a command
// killed outright (SIGKILL, a crash) is provably abandoned and the next
// command writing into that folder removes it.
#include <string>
#include <vector>

namespace frontend {

// How a complete result takes its place.
enum class Placing {
    replace,         // onto the target, whatever is there (ExistingResult.h)
    keepExisting,    // only where nothing is there by then (--no-clobber)
    standardOutput,  // copied to standard output, which cannot take back what a failure left half sent
    readBackOnly,    // never put in place: held in memory to be compared with a file there (ExistingResult.h)
};

class TempFile {
public:
    // Creates ".NAME.ombrel-XXXXXX" in the target's folder (NAME cut short
    // when the whole would be longer than a name may be there), with what
    // it keeps of a file it will replace (ExistingResult.h); for standard
    // output, or to be read back only, an anonymous file in memory. With
    // `foldersBelow`, the target's folders below that one are made where
    // they are not there (also when another command takes back its own
    // meanwhile). `problem` gets the system's words when it cannot.
    TempFile(const std::string& target, std::string& problem, Placing placing = Placing::replace,
             const std::string& foldersBelow = "");
    // Unless committed, removes the file, and then those of the target's
    // folders that this command made and that are empty now: only a result
    // put in place keeps a folder made for it.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Descriptor() const { return fd_; }
    bool Opened() const { return fd_ >= 0; }
    // Moves what the file holds into memory and empties it, giving back the
    // room it took on the disk; Commit writes it again. Only while nothing
    // writes to the file.
    void Evict();
    bool Evicted() const { return evicted_; }
    // Writes what Evict took back into the file (`problem` as above);
    // Commit does it too, where it was not done first.
    bool Restore(std::string& problem);
    // Closes the file and renames it onto the target, or sends it to
    // standard output (`problem` as above). Never onto a file a Commit of
    // this command put in place, by its device and inode: a name the file
    // system takes for an earlier result's fails.
    bool Commit(std::string& problem);
    // After a Commit that failed: because, with Placing::keepExisting,
    // another file had taken the target's place meanwhile.
    bool FoundThere() const { return foundThere_; }

private:
    bool SendToStandardOutput(std::string& problem);

    std::string target_, path_;
    std::string foldersBelow_;
    Placing placing_;
    bool placed_ = false;
    bool foundThere_ = false;
    int fd_ = -1;
    bool evicted_ = false;
    std::vector<unsigned char> bytes_;  // what it held, when evicted
    int lock_ = -1;  // holds the file's lock until it is renamed or removed
    int faultSlot_ = -1;  // its place in the table a fault's handler reads
};

// A hidden folder of the command's own, ".names.ombrel-XXXXXX" inside
// `folder`, for asking the file system about names (FoldedNames.h): made
// there, it is on the same file system and takes its rules. Removed with
// what it holds when it goes, and when the command is stopped; locked like
// the files, so that one a command killed outright left is removed by the
// next (no folder of another name is ever taken for one).
class TempFolder {
public:
    explicit TempFolder(const std::string& folder);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;  // holds the lock
};

// Removes, in the folders of `targets`, the temporary files and folders
// that no live command holds: those of the caller's user whose lock can be
// taken.
void RemoveAbandonedTempFiles(const std::vector<std::string>& targets);

// Removes every temporary file not yet committed, then the folders made for
// results that are empty, and every temporary folder; for the signal handler's thread: it keeps the registry locked, so
// no commit can follow.
void RemoveAllTempFilesForExit();

// The same for the handler of a fault (SIGSEGV, SIGABRT, ...), which may
// interrupt any thread anywhere, also inside the registry: it calls no
// function but unlink and reads a table of the paths kept for it alone.
void RemoveTempFilesAfterFault();

}  // namespace frontend
