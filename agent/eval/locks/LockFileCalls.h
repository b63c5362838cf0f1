// The system calls on lock files shared by LockingDataLocation and FileWriteLock: opening a lock
// file and whole-file record-lock requests.
#pragma once

#include "agent/eval/locks/FileWriteLock.h"

#include <fcntl.h>
#include <sys/types.h>

namespace LockFileCalls {

// Opens (creating with `mode` when missing) the lock file for reading and writing, never through
// a symbolic link; ThrowOpenError on failure.
FileWriteLock::FileDescriptor Open(const FileLocation& location, mode_t mode);
// A record-lock request of `type` (F_RDLCK, F_WRLCK, F_UNLCK) over the whole file.
struct flock WholeFile(short type);

// The write lock files this process holds locks on, by file identity. A record lock of a process
// is released when the process closes ANY descriptor of the file, so code that only asks about a
// lock must not open and close a file that this process holds: it looks here first.
void NoteHeld(int descriptor);
// Called before the held descriptor is closed.
void NoteReleased(int descriptor);
// Whether this process holds a lock taken through FileWriteLock on the file at `location`.
bool HeldHere(const FileLocation& location);

} // namespace LockFileCalls
