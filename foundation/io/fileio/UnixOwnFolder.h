// UnixPlatform::OwnFolder: a folder of the program's own whose files it opens again and again
// (the files a server hands out, the files of a download job). Only the program's user or root
// owns it and nobody else may write in it, so nothing at a name in it was put there by another
// user: a file in it is opened with one open relative to the folder held open (never blocking,
// never through a link at its name) and decided on one status of its descriptor, and the
// folder's file system is asked once, when the folder is taken, for all of its files.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>

#include <string>

namespace UnixPlatform {

// Whether the folder open at `descriptor` is the program's own, as OwnFolder::Take asks of the
// folder it holds: owned by the process's user or root, not writable by group or others, on a
// file system the kernel does not generate. False when it cannot be looked at.
bool IsOwnFolder(int descriptor) noexcept;

class OwnFolder {
public:
    // Holds `folder` when it is the program's own: a folder (walked to from descriptors, a
    // trusted link followed) owned by the process's user or root that group and others may not
    // write, on a file system the kernel does not generate. False, holding nothing, otherwise or
    // when it cannot be opened.
    bool Take(const FileLocation& folder);
    // Whether a folder is held.
    bool IsHeld() const noexcept { return descriptor_.IsOpen(); }
    // Whether `location` is an entry right in the folder held: its name there goes to `name`.
    bool Holds(const FileLocation& location, std::string& name) const;
    int Descriptor() const noexcept { return descriptor_.Get(); }
    // Opens the entry `name` with the open(2) `flags` (O_CREAT with `creationMode`), never
    // blocking, never through a link at the name, close-on-exec, and its status into `status`:
    // the descriptor (non-blocking), or -1 with errno (ELOOP for a link at the name). What it is
    // the caller decides on `status`.
    int OpenEntry(const char* name, int flags, struct stat& status,
                  unsigned creationMode = 0666) const;

private:
    FileLocation folder_;
    OwnedDescriptor descriptor_;
};

} // namespace UnixPlatform
