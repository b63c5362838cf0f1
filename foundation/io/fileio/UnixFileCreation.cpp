// Creating files, named pipes and folders. A new file is opened exclusively and without following
// a link at its name, so that nothing planted there between the check and the creation is
// written through; its exact mode is then set on the open descriptor.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

constexpr std::uint32_t defaultFileMode = 0666;

// Refuses the empty location with `EmptyError` and an occupied one with `FoundError`.
template <class EmptyError, class FoundError>
void RequireFreeName(const FileLocation& location) {
    if (location.IsEmpty()) throw EmptyError(location, 0);
    if (StatusOf(location).Info().Exists()) throw FoundError(location, 0);
}

// An open that failed without an error number cannot be mapped: it is a failed creation.
[[noreturn]] void ThrowCreationError(const FileLocation& location, int error) {
    ThrowFileError(location, error);
    throw FileCreateFailed(location, 0);
}

} // namespace

void CreateFile(const FileLocation& location, const FileCreatingInfo& info) {
    RequireFreeName<FileCreateFailed, FileFoundError>(location);
    const auto path = location.LibPath();
    const int descriptor =
        ::open(path.begin(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(info.mode));
    if (descriptor == -1) ThrowCreationError(location, errno);
    int error = 0;
    if (info.mode != defaultFileMode && ::fchmod(descriptor, static_cast<mode_t>(info.mode)) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    ThrowFileError(location, error);
}

void CreateFifo(const FileLocation& location, const FileCreatingInfo& info) {
    RequireFreeName<FileCreateFailed, FileFoundError>(location);
    if (::mkfifo(location.LibPath().begin(), static_cast<mode_t>(info.mode)) != 0)
        ThrowCreationError(location, errno);
}

void CreateDirectory(const FileLocation& location, const DirectoryCreatingInfo& info) {
    RequireFreeName<DirectoryCreateFailed, DirectoryFoundError>(location);
    if (::mkdir(location.LibPath().begin(), static_cast<mode_t>(info.mode)) != 0)
        ThrowFileError(location, errno);
}

void ForceDirectoryExistence(const FileLocation& location, const DirectoryCreatingInfo& info) {
    location.RequireNonEmpty();
    const FileItem item = StatusOf(location);
    if (IsDirectoryThroughLinks(item)) return;
    if (item.Info().Exists()) throw FileFoundError(location, 0);
    if (::mkdir(location.LibPath().begin(), static_cast<mode_t>(info.mode)) != 0)
        ThrowFileError(location, errno);
}

void CreateDirectoryTree(const FileLocation& location) {
    const FileItem item = StatusOf(location);
    if (IsDirectoryThroughLinks(item)) return;
    if (item.Info().Exists()) throw FileFoundError(location, 0);
    try {
        CreateDirectoryTree(location.Parent());
    } catch (const InvalidFileLocation&) {
        // A single relative component: its folder is the current directory, which is there.
    }
    ForceDirectoryExistence(location, DirectoryCreatingInfo{0777});
}

} // namespace UnixPlatform
