// The single-instance lock: one lock file per game title, held with flock
// for the life of the process, so a second start of the same game can be
// refused.
#pragma once
#include <string>

namespace platform {

enum TInstanceLock : int {
    kInstanceAcquired = 0,  // this process holds the lock now
    kInstanceRunning = 1,   // another process holds it
    kInstanceFailed = 2,    // no lock file could be made
};

// The lock file's name for a title (engine text): "lumeto-" + the title with
// every byte that is not safe in a file name written as %XX + ".lock"; a
// long title is cut and keeps a hash of the whole so different titles stay
// apart.
std::string InstanceLockFileName(const char* title);

// The folder of the lock files: $XDG_RUNTIME_DIR when it is set and is a
// folder, else the private folder "lumeto-<uid>" (mode 0700, owned by this
// user) below $TMPDIR or /tmp; empty when that folder cannot be had.
std::string InstanceLockFolder();

// Takes the lock of `title`. The lock stays held (its descriptor open, not
// inherited by child processes) until the process ends or
// ReleaseInstanceLock runs.
TInstanceLock AcquireInstanceLock(const char* title);
// Drops the lock this process holds (tests).
void ReleaseInstanceLock();

}  // namespace platform
