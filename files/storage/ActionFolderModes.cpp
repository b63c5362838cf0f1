// fchmod and fchown of the folders and files actions run from, on descriptors that the walk of
// the file layer opened (UnixPathWalk.h): never by path, so that a link swapped in after the
// folder was made or the file moved into place gives nobody else's file root's mode or owner.
#include "files/storage/ActionFolderModes.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The regular file at `file` itself, open to have its mode set: a link there is refused, and
// anything but a regular file is refused without being opened.
UnixPlatform::OwnedDescriptor OpenActionFile(const FileLocation& file) {
    struct stat status {};
    return UnixPlatform::OpenWalkedRegularFile(file, UnixPlatform::LastLink::Kept, status);
}

} // namespace

void SetActionFolderMode(const FileLocation& folder) {
    const UnixPlatform::OwnedDescriptor opened = UnixPlatform::OpenWalkedFolder(folder);
    if (::geteuid() == 0 && ::fchown(opened.Get(), 0, 0) != 0) throw FileIOError(folder, errno);
    if (::fchmod(opened.Get(), cActionFolderMode) != 0) throw FileIOError(folder, errno);
}

void RemoveGroupAndOtherWrite(const FileLocation& folder) {
    const UnixPlatform::OwnedDescriptor opened = UnixPlatform::OpenWalkedFolder(folder);
    struct stat status {};
    if (::fstat(opened.Get(), &status) != 0) throw FileIOError(folder, errno);
    const mode_t mode = status.st_mode & 07777;
    if ((mode & 022) == 0) return;
    if (::fchmod(opened.Get(), mode & ~static_cast<mode_t>(022)) != 0)
        throw FileIOError(folder, errno);
}

void SetActionFileMode(const FileLocation& file) {
    SetActionFileMode(OpenActionFile(file).Get(), file);
}

void SetActionFileMode(int descriptor, const FileLocation& file) {
    if (::fchmod(descriptor, cActionFileMode) != 0) throw FileIOError(file, errno);
}
