// The reading path: open, close and length of a read-only file descriptor.
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixKernelFileSystems.h"
#include "foundation/io/fileio/UnixOwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace UnixPlatform {

namespace {

// A file as the system knows it, whatever path reaches it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

bool SameFile(const FileIdentity& identity, const struct stat& status) {
    return identity.device == status.st_dev && identity.inode == status.st_ino;
}

// The identities of the refused files that exist on this machine, looked up once. The refused
// files are the kernel's own, in the process file system: what a container mounts over such a
// name to mask it (typically /dev/null) is another file, and is not refused.
const std::vector<FileIdentity>& BadFileIdentities() {
    static const std::vector<FileIdentity> identities = [] {
        std::vector<FileIdentity> found;
        for (const FileLocation& bad : badFilenames()) {
            const auto path = bad.LibPath();
            struct stat status {};
            if (::stat(path.begin(), &status) == 0 && OnProcessFileSystem(path.begin()))
                found.push_back({status.st_dev, status.st_ino});
        }
        return found;
    }();
    return identities;
}

bool IsBadFile(const struct stat& status) {
    for (const FileIdentity& identity : BadFileIdentities())
        if (SameFile(identity, status)) return true;
    return false;
}

// The code with which a kind of file that is not to be read is refused: what a read of a folder
// gives, and what the system answers a non-blocking open of a pipe or a socket with.
int NotARegularFileCode(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
}

bool ClearNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags != -1 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

} // namespace

FileReadingPath::FileReadingPath(const FileLocation& location, bool flag) {
    OpenExisting(location, flag);
}

FileReadingPath::~FileReadingPath() {
    if (descriptor_ != -1) ::close(descriptor_);
}

void FileReadingPath::OpenExisting(const FileLocation& location, bool) {
    Open(location, Kinds::RegularOnly);
}

void FileReadingPath::OpenStream(const FileLocation& location) {
    Open(location, Kinds::Any);
}

void FileReadingPath::Open(const FileLocation& location, Kinds kinds) {
    location_ = location;
    opened_ = {};
    haveOpenedStatus_ = false;
    generated_ = Generated::NotAsked;
    if (IsBadFileName(location)) throw FileIOError(location, 0);
    const auto path = location.LibPath();
    struct stat status {};
    OwnedDescriptor descriptor;
    if (kinds == Kinds::RegularOnly) {
        // Looked at before anything is opened: a device's open may act by itself (a watchdog
        // arms, a serial line raises its control lines) and a named pipe's waits for a writer,
        // so only a regular file is ever opened. The other paths to a refused file (a link,
        // "/proc//kmsg") are caught by what was looked at.
        const OwnedDescriptor looked(OpenToLookAt(AT_FDCWD, path.begin(), true, status));
        if (!looked.IsOpen()) ThrowError(location, errno);
        if (IsBadFile(status)) throw FileIOError(location, 0);
        if (!S_ISREG(status.st_mode)) throw NotARegularFile(location, NotARegularFileCode(status));
        descriptor = OwnedDescriptor(ReopenToRead(looked.Get()));
        if (!descriptor.IsOpen()) ThrowError(location, errno);
        generated_ = OnKernelGeneratedFileSystem(descriptor.Get()) ? Generated::Yes : Generated::No;
        if (generated_ == Generated::No && !ClearNonBlocking(descriptor.Get()))
            ThrowError(location, errno);
    } else {
        descriptor = OwnedDescriptor(::open(path.begin(), O_RDONLY | O_CLOEXEC));
        if (!descriptor.IsOpen()) ThrowError(location, errno);
        // Any other path to a refused file (a link, "/proc//kmsg") is caught on the open file
        // itself, before anything is read from it: opening such a file has no effect, reading
        // it has. One status of the descriptor serves this check and LengthAtOpen.
        if (::fstat(descriptor.Get(), &status) != 0) ThrowError(location, errno);
        if (IsBadFile(status)) throw FileIOError(location, 0);
    }
    opened_ = status;
    haveOpenedStatus_ = true;
    descriptor_ = descriptor.Release();
}

void FileReadingPath::OpenInOwnFolder(const OwnFolder& folder, const std::string& name,
                                      const FileLocation& location) {
    location_ = location;
    opened_ = {};
    haveOpenedStatus_ = false;
    generated_ = Generated::NotAsked;
    struct stat status {};
    OwnedDescriptor descriptor(folder.OpenEntry(name.c_str(), O_RDONLY, status));
    if (!descriptor.IsOpen()) {
        const int error = errno;
        if (error == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
        ThrowError(location, error);
    }
    if (!S_ISREG(status.st_mode)) throw NotARegularFile(location, NotARegularFileCode(status));
    // The folder's file system, which it was taken on, is every one of its files'.
    generated_ = Generated::No;
    opened_ = status;
    haveOpenedStatus_ = true;
    descriptor_ = descriptor.Release();
}

bool FileReadingPath::KernelGenerated() const {
    if (generated_ == Generated::NotAsked)
        generated_ = OnKernelGeneratedFileSystem(descriptor_) ? Generated::Yes : Generated::No;
    return generated_ == Generated::Yes;
}

std::uint64_t FileReadingPath::LengthAtOpen() const {
    if (descriptor_ != -1 && haveOpenedStatus_ && S_ISREG(opened_.st_mode) && opened_.st_size > 0 &&
        !KernelGenerated())
        return static_cast<std::uint64_t>(opened_.st_size);
    return Length();
}

void FileReadingPath::Close() {
    if (descriptor_ == -1) return;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    haveOpenedStatus_ = false;
    generated_ = Generated::NotAsked;
    if (::close(descriptor) != 0) ThrowError(location_, errno);
}

std::uint64_t FileReadingPath::Length() const {
    constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    if (lengthUnknown_) return unknown;
    if (descriptor_ == -1) throw FileNotOpenError(location_, 0);
    // What the kernel generates as it is read has no size to be known: the size it states (0, or
    // a page on sysfs) is not what a read gives.
    if (KernelGenerated()) {
        lengthUnknown_ = true;
        return unknown;
    }
    const auto descriptor = static_cast<unsigned>(descriptor_);
    // A file that cannot be sought through (a pipe: ESPIPE, a kernel file that refuses a seek to
    // its end: EINVAL) has no length that could be known.
    const auto unknownOrThrow = [this](int error) {
        if (error != EINVAL && error != ESPIPE) ThrowError(location_, error);
        lengthUnknown_ = true;
        return unknown;
    };
    // A regular file's size is its length: one status call instead of three seeks. A size of 0
    // is not taken on trust: the seeks below tell an empty file from one that shows no size.
    struct stat status {};
    if (::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        return static_cast<std::uint64_t>(status.st_size);
    const long long current = Seek64(descriptor, 0, SEEK_CUR);
    if (current == -1) return unknownOrThrow(errno);
    const long long end = Seek64(descriptor, 0, SEEK_END);
    if (end == -1) return unknownOrThrow(errno);
    if (Seek64(descriptor, static_cast<unsigned long long>(current), SEEK_SET) == -1)
        ThrowError(location_, errno);
    return static_cast<std::uint64_t>(end);
}

void FileReadingPath::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::Path, location, code);
}

const std::vector<FileLocation>& badFilenames() {
    static const std::vector<FileLocation> locations{FileLocation(U8("/proc/kmsg"))};
    return locations;
}

bool IsBadFileName(const FileLocation& location) {
    for (const FileLocation& bad : badFilenames())
        if (bad.Compare(location) == 0) return true;
    return false;
}

bool DoNotReadFile(const FileLocation& location) {
    if (IsBadFileName(location)) return true;
    // Another path to the same file ("/proc//kmsg", a symbolic link) is refused as well.
    struct stat status {};
    return ::stat(location.LibPath().begin(), &status) == 0 && IsBadFile(status);
}

long long Seek64(unsigned descriptor, unsigned long long offset, unsigned whence) {
    return ::lseek(static_cast<int>(descriptor), static_cast<off_t>(offset),
                   static_cast<int>(whence));
}

} // namespace UnixPlatform
