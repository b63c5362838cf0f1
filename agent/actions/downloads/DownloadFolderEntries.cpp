// A download folder's entries relative to its held descriptor.
#include "agent/actions/downloads/DownloadFolderEntries.h"

#include "files/operations/UnixFilePermissions.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What a look at `name` found: nothing, a regular file, a folder or another kind.
enum class Kind { Nothing, File, Folder, Other };

Kind KindAt(int folder, const std::string& name, const FileLocation& location) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Kind::Nothing;
        ThrowFileError(location, errno);
    }
    if (S_ISREG(status.st_mode)) return Kind::File;
    return S_ISDIR(status.st_mode) ? Kind::Folder : Kind::Other;
}

} // namespace

std::string DownloadFolderEntries::NameOf(const FileLocation& location) {
    const auto path = location.LibPath();
    const char* text = reinterpret_cast<const char*>(path.begin());
    const char* slash = std::strrchr(text, '/');
    return slash != nullptr ? std::string(slash + 1) : std::string(text);
}

void DownloadFolderEntries::Use(const FileLocation& folder) {
    if (descriptor_.IsOpen() && folder == folder_) {
        struct stat status {};
        if (::fstat(descriptor_.Get(), &status) == 0 && status.st_nlink != 0) return;
    }
    descriptor_ = UnixPlatform::OwnedDescriptor();
    descriptor_ = UnixPlatform::OpenWalkedFolder(folder);
    folder_ = folder;
}

void DownloadFolderEntries::Remove(const std::string& name, const FileLocation& location) const {
    switch (KindAt(descriptor_.Get(), name, location)) {
    case Kind::Nothing:
        return;
    case Kind::File:
        if (::unlinkat(descriptor_.Get(), name.c_str(), 0) == 0 || errno == ENOENT) return;
        ThrowFileError(location, errno);
        return;
    default:
        // Anything but a file is rare here: the walked operation decides, as it always has.
        ForceNonexistence(location);
    }
}

void DownloadFolderEntries::Create(const std::string& name, const FileLocation& location) const {
    const int file = UnixPlatform::OpenRegularFileAt(descriptor_.Get(), name.c_str(),
                                                     O_WRONLY | O_CREAT | O_EXCL);
    if (file == -1 && (errno == EEXIST || errno == ELOOP)) {
        // Something stands there: the walked operation gives its answer.
        CreateFile(location);
        return;
    }
    if (file == -1) ThrowFileError(location, errno);
    if (::close(file) != 0) ThrowFileError(location, errno);
}

void DownloadFolderEntries::MoveOver(const std::string& from, const FileLocation& fromLocation,
                                     const std::string& to, const FileLocation& toLocation) const {
    const Kind replaced = KindAt(descriptor_.Get(), to, toLocation);
    // A file onto nothing or onto a file moves in one step; every other shape goes the walked
    // way, which decides about folders and links as it always has.
    if (KindAt(descriptor_.Get(), from, fromLocation) == Kind::File &&
        (replaced == Kind::Nothing || replaced == Kind::File) &&
        ::renameat(descriptor_.Get(), from.c_str(), descriptor_.Get(), to.c_str()) == 0)
        return;
    ForceMoveFile(fromLocation, toLocation);
}

void DownloadFolderEntries::Open(UnixPlatform::FileWritingPath& path, const std::string& name,
                                 const FileLocation& location, bool create) const {
    try {
        if (create)
            path.OpenExistingOrNewAt(descriptor_.Get(), name.c_str(), location);
        else
            path.OpenExistingAt(descriptor_.Get(), name.c_str(), location);
    } catch (const SymbolicLinkInTheWay&) {
        // A link at the name: the walked open decides whether it may be followed.
        if (create)
            path.OpenExistingOrNew(location);
        else
            path.OpenExisting(location);
    }
}

bool DownloadFolderEntries::Holds(const FileLocation& location, std::string& name) const {
    return descriptor_.IsOpen() && UnixPlatform::EntryNameIn(folder_, location, name);
}

std::uint64_t DownloadFolderEntries::FreeSpace() const {
    return CalculateFreeSpaceAt(descriptor_.Get());
}
