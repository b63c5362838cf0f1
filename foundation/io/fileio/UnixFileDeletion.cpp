// Deleting files, folders, folder contents and trees, relative to the folder that the walk to the
// entry reached (UnixPathWalk.h). Links are never followed while deleting: a link at the entry or
// inside a tree is removed as an entry, and a tree reached through a link at the entry is left
// alone. Trees are walked by descriptor in one loop (UnixTreeWalk.h), so that a folder swapped for
// a link while the walk runs loses only the link, never what the link leads to, and a tree of any
// depth costs bounded stack and descriptors.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/fileio/UnixTreeWalk.h"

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

// The location is made only for a hook, so that a deep walk does not pay for it at every level.
void BeforeDescent(const std::function<FileLocation()>& folder) {
    if (DescentHook()) DescentHook()(folder());
}

// Removes the entry `name` of `folder` (AT_REMOVEDIR: a folder); one that is gone is no error.
void UnlinkAt(int folder, const std::string& name, int flags,
              const std::function<FileLocation()>& location) {
    if (::unlinkat(folder, name.c_str(), flags) == 0 || errno == ENOENT) return;
    const int error = errno;
    ThrowFileError(location(), error);
}

} // namespace

void DeleteContentsAt(int folder, const FileLocation& location) {
    TreeWalk walk(folder, location);
    const auto here = [&walk] { return walk.Location(); };
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            UnlinkAt(walk.Folder(), walk.Name(), AT_REMOVEDIR, here);
            continue;
        }
        struct stat status {};
        if (::fstatat(walk.Folder(), walk.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            const int error = errno;
            ThrowFileError(walk.Location(), error);
        }
        if (S_ISDIR(status.st_mode)) {
            BeforeDescent(here);
            if (walk.Enter()) continue;
            const int error = errno;
            if (error == ENOENT) continue;
            // Anything else than a link swapped in for the folder is a failure.
            if (error != ELOOP && error != ENOTDIR) ThrowFileError(walk.Location(), error);
        }
        UnlinkAt(walk.Folder(), walk.Name(), 0, here);
    }
}

bool DeleteFolderAt(int folder, const std::string& name, const FileLocation& location) {
    BeforeDescent([&location] { return location; });
    const OwnedDescriptor inside(OpenFolderAt(folder, name.c_str()));
    if (!inside.IsOpen()) {
        if (errno == ELOOP || errno == ENOTDIR) return false;
        if (errno == ENOENT) return true;
        ThrowFileError(location, errno);
    }
    DeleteContentsAt(inside.Get(), location);
    UnlinkAt(folder, name, AT_REMOVEDIR, [&location] { return location; });
    return true;
}

namespace {

// What a deletion finds at the entry, its own status not followed.
enum class Found { Nothing, Folder, LinkToFolder, Other };

Found Look(const WalkedEntry& entry) {
    struct stat status {};
    if (!entry.LookUp(status)) return Found::Nothing;
    if (S_ISDIR(status.st_mode)) return Found::Folder;
    if (!S_ISLNK(status.st_mode)) return Found::Other;
    struct stat target {};
    return entry.LookUpThrough(target) && S_ISDIR(target.st_mode) ? Found::LinkToFolder
                                                                  : Found::Other;
}

// The walk to a folder that is to go or be emptied: nothing there (the empty location included),
// or no folder (through a link), throws DirectoryNotFoundError.
WalkedEntry FolderToEmpty(const FileLocation& location, Found& found) {
    if (location.IsEmpty()) throw DirectoryNotFoundError(location, 0);
    std::optional<WalkedEntry> entry = WalkToIfThere(location, LastLink::Kept);
    found = entry ? Look(*entry) : Found::Nothing;
    if (found != Found::Folder && found != Found::LinkToFolder)
        throw DirectoryNotFoundError(location, 0);
    return std::move(*entry);
}

// Removes everything inside the folder `entry`; a link there is left alone.
void DeleteContentsOf(const WalkedEntry& entry, Found found) {
    if (found != Found::Folder) return;
    BeforeDescent([&entry] { return entry.Location(); });
    const OwnedDescriptor folder(OpenFolderAt(entry.Folder(), entry.Name()));
    if (!folder.IsOpen()) {
        const int error = errno;
        if (error == ENOENT) throw InvalidStats();
        // Swapped for a link since it was looked at: nothing through it is touched.
        if (error == ELOOP) return;
        if (error == ENOTDIR) {
            struct stat status {};
            if (entry.LookUp(status) && S_ISLNK(status.st_mode)) return;
            throw DirectoryNotFoundError(entry.Location(), 0);
        }
        ThrowFileError(entry.Location(), error);
    }
    DeleteContentsAt(folder.Get(), entry.Location());
}

// Removes the entry itself: a folder with rmdir, anything else (a link to a folder too) with
// unlink.
void RemoveEntry(const WalkedEntry& entry, Found found) {
    if (::unlinkat(entry.Folder(), entry.Name(), found == Found::Folder ? AT_REMOVEDIR : 0) != 0)
        ThrowFileError(entry.Location(), errno);
}

} // namespace

void SetDeletionDescentHookForTesting(std::function<void(const FileLocation&)> hook) {
    DescentHook() = std::move(hook);
}

void DeleteFile(const FileLocation& location) {
    if (location.IsEmpty()) throw FileNotFoundError(location, 0);
    const WalkedEntry entry = WalkTo(location, LastLink::Kept);
    if (::unlinkat(entry.Folder(), entry.Name(), 0) != 0) ThrowFileError(location, errno);
}

void DeleteDirectory(const FileLocation& location) {
    Found found = Found::Nothing;
    const WalkedEntry entry = FolderToEmpty(location, found);
    RemoveEntry(entry, found);
}

void DeleteContents(const FileLocation& location) {
    location.RequireNonEmpty();
    Found found = Found::Nothing;
    const WalkedEntry entry = FolderToEmpty(location, found);
    DeleteContentsOf(entry, found);
}

void DeleteRecursive(const FileLocation& location) {
    location.RequireNonEmpty();
    Found found = Found::Nothing;
    const WalkedEntry entry = FolderToEmpty(location, found);
    DeleteContentsOf(entry, found);
    RemoveEntry(entry, found);
}

void ForceNonexistence(const FileLocation& location) {
    if (location.IsEmpty()) return;
    const std::optional<WalkedEntry> entry = WalkToIfThere(location, LastLink::Kept);
    if (entry) ForceNonexistence(*entry);
}

void ForceNonexistence(const WalkedEntry& entry) {
    const Found found = Look(entry);
    if (found != Found::Nothing) RemoveEntry(entry, found);
}

void RemoveTreeAt(int folder, const std::string& name, const FileLocation& location) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(location, errno);
    if (S_ISDIR(status.st_mode) && DeleteFolderAt(folder, name, location)) return;
    if (::unlinkat(folder, name.c_str(), 0) != 0) ThrowFileError(location, errno);
}

} // namespace UnixPlatform
