// Deleting files, folders, folder contents and trees. Links are never followed while deleting:
// a link inside a tree is removed as an entry, and a tree reached through a link is left alone.
// Trees are walked by descriptor (UnixFolderDescriptors.h), so that a folder swapped for a link
// while the walk runs loses only the link, never what the link leads to.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

std::function<void(const FileLocation&)>& DescentHook() {
    static std::function<void(const FileLocation&)> hook;
    return hook;
}

void BeforeDescent(const FileLocation& folder) {
    if (DescentHook()) DescentHook()(folder);
}

void DeleteContentsAt(int folder, const FileLocation& location);

// Empties and removes the folder `name` of the open folder `folder`. False when what is there
// is not a folder after all (a link swapped in since it was looked at): the caller removes it as
// an entry. A folder that vanished meanwhile counts as removed.
bool DeleteFolderAt(int folder, const std::string& name, const FileLocation& location) {
    BeforeDescent(location);
    const OwnedDescriptor inside(OpenFolderAt(folder, name.c_str()));
    if (!inside.IsOpen()) {
        if (errno == ELOOP || errno == ENOTDIR) return false;
        if (errno == ENOENT) return true;
        ThrowFileError(location, errno);
    }
    DeleteContentsAt(inside.Get(), location);
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        ThrowFileError(location, errno);
    return true;
}

// Removes every entry of the open folder `folder`, found at `location`. An entry that vanished
// between the listing and its removal is no error.
void DeleteContentsAt(int folder, const FileLocation& location) {
    for (const std::string& name : FolderEntryNames(folder, location)) {
        const FileLocation entry = EntryLocation(location, name);
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            ThrowFileError(entry, errno);
        }
        if (S_ISDIR(status.st_mode) && DeleteFolderAt(folder, name, entry)) continue;
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            ThrowFileError(entry, errno);
    }
}

// Removes everything inside the folder at `location`, which was found to be one; a location that
// is itself a link is left alone.
void DeleteContentsOf(const FileLocation& location) {
    BeforeDescent(location);
    const auto path = location.LibPath();
    const OwnedDescriptor folder(OpenFolderAt(AT_FDCWD, path.begin()));
    if (!folder.IsOpen()) {
        const int error = errno;
        struct stat status {};
        if (error == ENOENT) throw InvalidStats();
        if (error == ELOOP || error == ENOTDIR) {
            if (::lstat(path.begin(), &status) == 0 && S_ISLNK(status.st_mode)) return;
            if (error == ENOTDIR) throw DirectoryNotFoundError(location, 0);
        }
        ThrowFileError(location, error);
    }
    DeleteContentsAt(folder.Get(), location);
}

void RequireDirectory(const FileLocation& location) {
    location.RequireNonEmpty();
    if (!IsDirectoryThroughLinks(StatusOf(location))) throw DirectoryNotFoundError(location, 0);
}

} // namespace

void SetDeletionDescentHookForTesting(std::function<void(const FileLocation&)> hook) {
    DescentHook() = std::move(hook);
}

void DeleteFile(const FileLocation& location) {
    if (location.IsEmpty()) throw FileNotFoundError(location, 0);
    if (::unlink(location.LibPath().begin()) != 0) ThrowFileError(location, errno);
}

void DeleteDirectory(const FileLocation& location) {
    const FileItem item = StatusOf(location);
    if (!IsDirectoryThroughLinks(item)) throw DirectoryNotFoundError(location, 0);
    const auto path = location.LibPath();
    if ((IsSymbolicLink(item) ? ::unlink(path.begin()) : ::rmdir(path.begin())) != 0)
        ThrowFileError(location, errno);
}

void DeleteContents(const FileLocation& location) {
    RequireDirectory(location);
    DeleteContentsOf(location);
}

void DeleteRecursive(const FileLocation& location) {
    RequireDirectory(location);
    DeleteContentsOf(location);
    DeleteDirectory(location);
}

void ForceNonexistence(const FileLocation& location) {
    const FileItem item = StatusOf(location);
    if (!item.Info().Exists()) return;
    if (IsDirectoryThroughLinks(item))
        DeleteDirectory(location);
    else
        DeleteFile(location);
}

} // namespace UnixPlatform
