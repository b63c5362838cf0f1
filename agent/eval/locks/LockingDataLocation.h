// LockingDataLocation: the path of data shared with other processes and protected by two
// companion lock files beside it: the path with ".write" appended, on which a writer holds an
// exclusive record lock, and the path with ".read" appended, on which readers hold shared ones.
// FileWriteLock takes the writer's side.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

class LockingDataLocation : public FileLocation {
public:
    LockingDataLocation() = default;
    explicit LockingDataLocation(const FileLocation& location) : FileLocation(location) {}

    // The storage folder as a locking location; users name their data inside it. Throws
    // UnsetStorageLocation before the storage folder is set.
    static LockingDataLocation MakeRoot();

    // The two lock files. Throw EmptyFileLocationError for the empty location.
    FileLocation WriteLockLocation() const;
    FileLocation ReadLockLocation() const;

    // Whether another process holds the write lock. The write lock file is created (mode 0600)
    // when missing. The asking process's own lock is never seen. Throws the file errors of
    // FileErrors.h when the file cannot be opened or queried.
    bool IsDataWriteLocked() const;
};
