// Deleting files, folders, folder contents and trees. Links are never followed while deleting:
// a link inside a tree is removed as an entry, and a tree reached through a link is left alone.
#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/ThrowFileError.h"
#include "foundation/fileio/UnixFileKinds.h"
#include "foundation/fileio/UnixFileLoop.h"
#include "foundation/fileio/UnixFileOperations.h"

#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

// Runs one step of a deletion walk. An entry that vanished between the listing and its lookup
// is no error: the walk meets it without status and passes it by.
template <class Step>
void Tolerating(Step step) {
    try {
        step();
    } catch (const FileNotFoundError&) {
    }
}

std::function<void(const FileLocation&)>& DescentHook() {
    static std::function<void(const FileLocation&)> hook;
    return hook;
}

// Removes everything inside the folder at `location`, which was found to be one.
void DeleteContentsOf(const FileLocation& location) {
    const FileItem folder = StatusOf(location);
    if (!folder.Info().Exists()) throw InvalidStats();
    if (IsSymbolicLink(folder)) return;
    if (DescentHook()) DescentHook()(location);
    // Every entry, names that are not text and dangling links included.
    FileLoop loop;
    Tolerating([&] { loop.Start(location, U8(""), true, true, true); });
    for (; loop.Unfinished(); Tolerating([&] { ++loop; })) {
        const FileItem& entry = loop.Current();
        if (!entry.Info().Exists()) continue;
        if (IsRealDirectory(entry)) {
            DeleteContentsOf(entry.Location());
            DeleteDirectory(entry.Location());
        } else {
            ForceNonexistence(entry.Location());
        }
    }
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
