// Creating files, named pipes and folders, relative to the folder that the walk to the new name
// reached (UnixPathWalk.h). A new file is opened exclusively and without following a link at its
// name, so that nothing planted there between the check and the creation is written through; its
// exact mode is then set on the open descriptor.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

constexpr std::uint32_t defaultFileMode = 0666;

// The walk to a new name: the empty location throws `EmptyError`, an occupied name (a link
// there included) `FoundError`.
template <class EmptyError, class FoundError>
WalkedEntry FreeName(const FileLocation& location) {
    if (location.IsEmpty()) throw EmptyError(location, 0);
    WalkedEntry entry = WalkTo(location, LastLink::Kept);
    if (entry.Exists()) throw FoundError(location, 0);
    return entry;
}

// An open that failed without an error number cannot be mapped: it is a failed creation.
[[noreturn]] void ThrowCreationError(const FileLocation& location, int error) {
    ThrowFileError(location, error);
    throw FileCreateFailed(location, 0);
}

// Makes the folder `entry` unless a folder is there already (through a trusted link too);
// anything else there, a link that leads nowhere included, throws FileFoundError (code 0).
void MakeFolderUnlessThere(const WalkedEntry& entry, mode_t mode) {
    struct stat status {};
    if (entry.LookUp(status)) {
        if (S_ISDIR(status.st_mode)) return;
        throw FileFoundError(entry.Location(), 0);
    }
    if (::mkdirat(entry.Folder(), entry.Name(), mode) != 0) ThrowFileError(entry.Location(), errno);
}

} // namespace

void CreateFile(const FileLocation& location, const FileCreatingInfo& info) {
    const WalkedEntry entry = FreeName<FileCreateFailed, FileFoundError>(location);
    const int descriptor =
        ::openat(entry.Folder(), entry.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(info.mode));
    if (descriptor == -1) ThrowCreationError(location, errno);
    int error = 0;
    if (info.mode != defaultFileMode && ::fchmod(descriptor, static_cast<mode_t>(info.mode)) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    ThrowFileError(location, error);
}

void CreateFifo(const FileLocation& location, const FileCreatingInfo& info) {
    const WalkedEntry entry = FreeName<FileCreateFailed, FileFoundError>(location);
    if (::mkfifoat(entry.Folder(), entry.Name(), static_cast<mode_t>(info.mode)) != 0)
        ThrowCreationError(location, errno);
}

void CreateDirectory(const FileLocation& location, const DirectoryCreatingInfo& info) {
    const WalkedEntry entry = FreeName<DirectoryCreateFailed, DirectoryFoundError>(location);
    if (::mkdirat(entry.Folder(), entry.Name(), static_cast<mode_t>(info.mode)) != 0)
        ThrowFileError(location, errno);
}

void ForceDirectoryExistence(const FileLocation& location, const DirectoryCreatingInfo& info) {
    MakeFolderUnlessThere(WalkTo(location, LastLink::Followed), static_cast<mode_t>(info.mode));
}

void CreateDirectoryTree(const FileLocation& location) {
    MakeFolderUnlessThere(WalkTo(location, LastLink::Followed, MissingFolders::Created), 0777);
}

} // namespace UnixPlatform
