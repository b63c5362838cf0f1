// A download folder's entries relative to its held descriptor.
#include "agent/actions/downloads/DownloadFolderEntries.h"

#include "files/operations/UnixFilePermissions.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool DownloadFolderEntries::Use(const FileLocation& folder) {
    if (Descriptor() != -1 && folder == folder_) {
        struct stat status {};
        if (::fstat(Descriptor(), &status) == 0 && status.st_nlink != 0) return true;
    }
    walked_ = UnixPlatform::OwnedDescriptor();
    if (!own_.Take(folder)) walked_ = UnixPlatform::OpenWalkedFolder(folder);
    folder_ = folder;
    return false;
}

int DownloadFolderEntries::Look(const std::string& name, UnixPlatform::UnixFileInfo& info) const {
    return info.Set(Descriptor(), name.c_str());
}

int DownloadFolderEntries::LookAtEntry(const std::string& name, struct stat& status) const {
    return ::fstatat(Descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void DownloadFolderEntries::Touch(const std::string& name) const noexcept {
    ::utimensat(Descriptor(), name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void DownloadFolderEntries::Remove(const std::string& name, const FileLocation& location) const {
    // Anything but a folder goes as one entry (a link too, never what it leads to), as the
    // walked removal takes it; nothing there is what is found most often.
    if (::unlinkat(Descriptor(), name.c_str(), 0) == 0 || errno == ENOENT) return;
    if (errno != EISDIR && errno != EPERM) ThrowFileError(location, errno);
    // A folder (or what the system will not unlink as an entry) is rare here: the walked
    // operation decides, as it always has.
    ForceNonexistence(location);
}

void DownloadFolderEntries::Create(const std::string& name, const FileLocation& location) const {
    const int file =
        UnixPlatform::OpenRegularFileAt(Descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (file == -1 && (errno == EEXIST || errno == ELOOP)) {
        // Something stands there: the walked operation gives its answer.
        CreateFile(location);
        return;
    }
    if (file == -1) ThrowFileError(location, errno);
    if (::close(file) != 0) ThrowFileError(location, errno);
}

bool DownloadFolderEntries::CreateOpen(UnixPlatform::FileWritingPath& path, const std::string& name,
                                       const FileLocation& location) const {
    if (own_.IsHeld()) {
        try {
            path.OpenNewInOwnFolder(own_, name.c_str(), location);
            return true;
        } catch (const FileIOError&) {
            // Something stands there, or the open failed: Create gives its answer.
        }
    }
    Create(name, location);
    return false;
}

void DownloadFolderEntries::MoveOver(const std::string& from, const FileLocation& fromLocation,
                                     const std::string& to, const FileLocation& toLocation,
                                     bool fromIsFile) const {
    // A file onto nothing or onto a file moves in one step; every other shape goes the walked
    // way, which decides about folders and links as it always has.
    if (fromIsFile || KindAt(Descriptor(), from, fromLocation) == Kind::File) {
        // Onto nothing, which is what is found most often, without a look at the name first
        // (a file system that cannot refuse to replace answers EINVAL, and is looked at).
        if (::renameat2(Descriptor(), from.c_str(), Descriptor(), to.c_str(), RENAME_NOREPLACE) ==
            0)
            return;
        const Kind replaced =
            errno == EEXIST || errno == EINVAL ? KindAt(Descriptor(), to, toLocation) : Kind::Other;
        if ((replaced == Kind::Nothing || replaced == Kind::File) &&
            ::renameat(Descriptor(), from.c_str(), Descriptor(), to.c_str()) == 0)
            return;
    }
    ForceMoveFile(fromLocation, toLocation);
}

void DownloadFolderEntries::Open(UnixPlatform::FileWritingPath& path, const std::string& name,
                                 const FileLocation& location, bool create) const {
    try {
        if (own_.IsHeld())
            path.OpenInOwnFolder(own_, name.c_str(), location, create);
        else if (create)
            path.OpenExistingOrNewAt(Descriptor(), name.c_str(), location);
        else
            path.OpenExistingAt(Descriptor(), name.c_str(), location);
    } catch (const SymbolicLinkInTheWay&) {
        // A link at the name: the walked open decides whether it may be followed.
        if (create)
            path.OpenExistingOrNew(location);
        else
            path.OpenExisting(location);
    }
}

bool DownloadFolderEntries::Holds(const FileLocation& location, std::string& name) const {
    return Descriptor() != -1 && UnixPlatform::EntryNameIn(folder_, location, name);
}

std::uint64_t DownloadFolderEntries::FreeSpace() const {
    return CalculateFreeSpaceAt(Descriptor());
}
