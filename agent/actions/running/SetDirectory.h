// SetDirectory: a scope that changes the process's working folder (to the folder of the running
// action's site) and returns to the previous one when it ends, or earlier on request. The working
// folder is process-wide: only the main thread changes it, and scopes nest in stack order.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

namespace UnixPlatform {

// The current working folder, or an empty location when it cannot be read (also when its path
// is longer than 1,024 bytes).
FileLocation GetOldDirectory();

class SetDirectory {
public:
    // Remembers the working folder without changing it.
    SetDirectory();
    // With a non-empty `target`: remembers the working folder and changes into `target`; a
    // failed change raises the file error (FileIOError with the target and errno) and leaves the
    // working folder as it was. With an empty one nothing is remembered or changed.
    explicit SetDirectory(const FileLocation& target);
    // Returns to the remembered folder, if any.
    ~SetDirectory();
    SetDirectory(const SetDirectory&) = delete;
    SetDirectory& operator=(const SetDirectory&) = delete;

    // Returns to the remembered folder now and forgets it. A failed return is not reported.
    void Reset();

private:
    FileLocation previous;
};

} // namespace UnixPlatform
