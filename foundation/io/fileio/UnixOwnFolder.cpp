// Taking a folder of the program's own, and opening its entries.
#include "foundation/io/fileio/UnixOwnFolder.h"

#include "foundation/io/fileio/UnixKernelFileSystems.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace UnixPlatform {

bool IsOwnFolder(int descriptor) noexcept {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    const bool own = status.st_uid == 0 || status.st_uid == ::geteuid();
    // Either write bit is enough to refuse: 0755 passes, while 0775 (group) and 0757 (others)
    // fail, even when root is the owner.
    if (!own || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    return !OnKernelGeneratedFileSystem(descriptor);
}

bool OwnFolder::Take(const FileLocation& folder) {
    // Letting go of the earlier folder first means that a Take that fails to open or accept the
    // new one does not leave the old one held.
    descriptor_ = OwnedDescriptor();
    folder_ = FileLocation();
    try {
        OwnedDescriptor opened = OpenWalkedFolder(folder);
        // The check is made on the open descriptor that is then kept, so a rename of the path in
        // between cannot swap the folder.
        if (!IsOwnFolder(opened.Get())) return false;
        descriptor_ = std::move(opened);
        folder_ = folder;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int OwnFolder::OpenEntry(const char* name, int flags, struct stat& status,
                         unsigned creationMode) const {
    int opened;
    // A signal can interrupt the open, which is then tried again; O_NONBLOCK keeps a FIFO at the
    // name from stalling it.
    do
        opened = ::openat(descriptor_.Get(), name,
                          flags | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, creationMode);
    while (opened == -1 && errno == EINTR);
    if (opened == -1) return -1;
    if (::fstat(opened, &status) != 0) {
        // close may change errno, so the error of fstat is saved for the caller.
        const int error = errno;
        ::close(opened);
        errno = error;
        return -1;
    }
    return opened;
}

bool OwnFolder::Holds(const FileLocation& location, std::string& name) const {
    return descriptor_.IsOpen() && EntryNameIn(folder_, location, name);
}

} // namespace UnixPlatform
