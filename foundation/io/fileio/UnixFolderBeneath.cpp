// Opening and creating names below an open folder, one level at a time, never through a link.
#include "foundation/io/fileio/UnixFolderBeneath.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

UStringRef<UTF8> TextOf(const std::string& name) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(name.data());
    return UStringRef<UTF8>(begin, begin + name.size());
}

// The bytes the system knows the name by (the local code page, as every location's path).
AutoNullTerminated<Local8Bit> NameBytes(const std::string& name) {
    return ::FileLocation(TextOf(name)).LibPath();
}

// Throws for the entry `name` of `folder` that could not be opened as a folder: a link as
// SymbolicLinkInTheWay; anything else there, when folders are being made, as FileFoundError;
// otherwise the mapped `error`.
[[noreturn]] void ThrowNotAFolder(int folder, const char* name, const ::FileLocation& at, int error,
                                  bool create) {
    struct stat status {};
    const bool there = ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISLNK(status.st_mode)) throw SymbolicLinkInTheWay(at, ELOOP);
    if (there && create) throw FileFoundError(at, 0);
    ThrowFileError(at, error);
    throw FileIOError(at, error);
}

OwnedDescriptor OpenFolderBelow(int folder, const char* name, const ::FileLocation& at,
                                bool create) {
    OwnedDescriptor opened(OpenFolderAt(folder, name));
    if (!opened.IsOpen() && errno == ENOENT && create) {
        // Another process may make it at the same moment: that folder is as good as ours.
        if (::mkdirat(folder, name, 0777) != 0 && errno != EEXIST) ThrowFileError(at, errno);
        opened = OwnedDescriptor(OpenFolderAt(folder, name));
    }
    if (!opened.IsOpen()) ThrowNotAFolder(folder, name, at, errno, create);
    return opened;
}

} // namespace

FolderBeneath::FolderBeneath(const ::FileLocation& folder)
    : location_(folder), descriptor_(OpenWalkedFolder(folder)) {}

void FolderBeneath::CreateFolders(const PathBelow& path) const {
    OpenFolders(path, path.size(), true);
}

void FolderBeneath::OpenNewOrAsNew(const PathBelow& path, FileWritingPath& file) const {
    if (path.empty()) ThrowFileError(location_, EISDIR);
    const OwnedDescriptor folder = OpenFolders(path, path.size() - 1, false);
    file.OpenNewOrAsNewAt(folder.Get(), NameBytes(path.back()).begin(), LocationOf(path));
}

::FileLocation FolderBeneath::LocationOf(const PathBelow& path) const {
    ::FileLocation location = location_;
    for (const std::string& name : path)
        location = location.Child(TextOf(name));
    return location;
}

OwnedDescriptor FolderBeneath::OpenFolders(const PathBelow& path, std::size_t count,
                                           bool create) const {
    OwnedDescriptor current(::fcntl(descriptor_.Get(), F_DUPFD_CLOEXEC, 0));
    if (!current.IsOpen()) ThrowFileError(location_, errno);
    ::FileLocation at = location_;
    for (std::size_t level = 0; level < count; ++level) {
        at = at.Child(TextOf(path[level]));
        current = OpenFolderBelow(current.Get(), NameBytes(path[level]).begin(), at, create);
    }
    return current;
}

} // namespace UnixPlatform
