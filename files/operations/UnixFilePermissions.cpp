// Permission bits, owners, kinds and free space. The umask comes from the kernel's status file
// of the process; on a kernel without that line, from the value taken once at start-up, before
// any thread of the program runs.
#include "files/operations/UnixFilePermissions.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

namespace UnixPlatform {

namespace {

// Read during static initialisation, on the main thread before it starts others.
const mode_t startUpUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// The "Umask:" line of /proc/self/status, or the start-up value.
mode_t ReadUmask() {
    CloseOnExecInputFile status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
        } catch (...) {
            break;
        }
    }
    return startUpUmask;
}

// The mode of what is at the location (through links), changed by `change`.
template <class Change>
void ChangeMode(const FileLocation& location, Change change) {
    if (location.IsEmpty()) return;
    const auto path = location.LibPath();
    struct stat status {};
    if (::stat(path.begin(), &status) != 0) ThrowFileError(location, errno);
    if (::chmod(path.begin(), change(status.st_mode & 07777)) != 0) ThrowFileError(location, errno);
}

} // namespace

mode_t ProcessUmask() {
    return ReadUmask();
}

void SetFileReadOnly(const FileLocation& location, bool readOnly) {
    ChangeMode(location, [readOnly](mode_t mode) -> mode_t {
        return readOnly ? mode & ~mode_t{0222} : (mode | 0222) & ~ProcessUmask();
    });
}

void SetFileExecutable(const FileLocation& location, bool executable) {
    ChangeMode(location, [executable](mode_t mode) -> mode_t {
        return executable ? (mode | 0111) & ~ProcessUmask() : mode & ~mode_t{0111};
    });
}

void Chmod(const FileLocation& location, unsigned long mode) {
    if (::chmod(location.LibPath().begin(), static_cast<mode_t>(mode)) != 0)
        ThrowFileError(location, errno);
}

void Chown(const FileLocation& location, unsigned uid, unsigned gid) {
    if (::chown(location.LibPath().begin(), uid, gid) != 0) ThrowFileError(location, errno);
}

} // namespace UnixPlatform

void SetFileReadOnly(const FileLocation& location, bool readOnly) {
    location.RequireNonEmpty();
    UnixPlatform::SetFileReadOnly(location, readOnly);
}

void SetFileExecutable(const FileLocation& location, bool executable) {
    location.RequireNonEmpty();
    UnixPlatform::SetFileExecutable(location, executable);
}

namespace {

UnixPlatform::FileItem ExistingItem(const FileLocation& location) {
    UnixPlatform::FileItem item = UnixPlatform::StatusOf(location);
    if (!item.Info().Exists()) throw InvalidStats();
    return item;
}

} // namespace

bool IsFile(const FileLocation& location) {
    return UnixPlatform::IsRegularThroughLinks(ExistingItem(location));
}

bool IsDirectory(const FileLocation& location) {
    return UnixPlatform::IsDirectoryThroughLinks(ExistingItem(location));
}

bool IsReadOnly(const FileLocation& location) {
    location.RequireNonEmpty();
    if (::access(location.LibPath().begin(), W_OK) == 0) return false;
    const int error = errno;
    if (error == EACCES || error == EROFS) return true;
    ThrowFileError(location, error);
    return false;
}

namespace {

constexpr std::uint64_t unknownFreeSpace = std::numeric_limits<std::uint64_t>::max();

// The free bytes that a file system's status gives.
std::uint64_t FreeBytes(const struct statvfs& status) {
    constexpr std::uint64_t unknown = unknownFreeSpace;
    const std::uint64_t blocks = status.f_bfree;
    const std::uint64_t size = status.f_frsize;
    // A product that does not fit 63 bits is as good as unknown.
    if (size != 0 &&
        blocks > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / size)
        return unknown;
    return blocks * size;
}

} // namespace

std::uint64_t CalculateFreeSpace(const FileLocation& location) {
    struct statvfs status {};
    try {
        if (::statvfs(location.LibPath().begin(), &status) != 0) return unknownFreeSpace;
    } catch (...) {
        return unknownFreeSpace;
    }
    return FreeBytes(status);
}

std::uint64_t CalculateFreeSpaceAt(int descriptor) {
    struct statvfs status {};
    if (::fstatvfs(descriptor, &status) != 0) return unknownFreeSpace;
    return FreeBytes(status);
}
