// The game folder as one unit of work: its lock, the names of its scratch files, and the
// recovery of whatever a crash left there.
//
// Every operation that changes a file of the folder (a poll, a ranking pass, an export,
// a deletion, a pruning, the removal of a stats file) runs inside a FolderWork, from its
// read of the stats file to the rename that replaces it. So a second process never works
// from a stats file that is about to be replaced, and whatever scratch file or claimed log
// the holder finds is certainly abandoned by a process that died: the holder finishes or
// undoes it before it reads anything. Readers that only list need no lock: a rename gives
// them a whole file, old or new.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace sk {

namespace fs = std::filesystem;

class FolderWork {
public:
    // Takes the folder's lock, waiting for another process that holds it, then recovers.
    // Inside one process the lock is counted, not taken twice: a second flock on a new
    // descriptor of the same folder would wait for ourselves. Raises the file error when
    // the folder cannot be opened, and recovery's errors.
    explicit FolderWork(const fs::path& dir);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

private:
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// What a process does while another process holds the lock; by default it sleeps in
// flock. The window sets a hook that handles its events, so it keeps answering.
void SetLockWaitHook(void (*hook)());

// Finishes or undoes a poll, ranking, pruning or export that a crash interrupted. Every
// FolderWork does this when it takes the lock; this is it alone, for start-up.
void RecoverInterrupted(const fs::path& dir);

// The name a poll gives the results log it has claimed for `statsFile`.
fs::path ClaimedLogName(const fs::path& dir, std::string_view statsFile, std::string_view id);

// True for the names of the files the program keeps in a game folder, which a page must
// never replace: the stats files, the results logs, set-aside logs and scratch files.
bool IsFolderOwnFile(std::string_view name);

} // namespace sk
