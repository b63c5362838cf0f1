// The writing path: the four read-write opens and the flush.
//
// Every open walks the path from descriptors (UnixPathWalk.h), so a link on the way is followed
// only when it is trusted, and opens the last name relative to its folder, never through a link,
// without blocking (a FIFO or a device put at the name is never waited on) and decides what it
// opened on the descriptor. A name is looked at before anything is opened (O_PATH), and only a
// regular file is then opened, from that look: the open of a device at a name someone else
// controls may act by itself (a watchdog arms, a serial line raises its control lines) before any
// status of the open descriptor could refuse it. What is written is never written into another
// file's content: a file that is emptied for new content is emptied in place only when it is a
// regular file with no other name; a file with other names, a FIFO or a socket at the name is left
// as it is and a new file, made exclusively beside it, is renamed over the name; a device is
// refused. The opens that keep the content (the existing file, the existing or new one, appending)
// write in place, so they refuse a file with other names and leave it as it is.
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace UnixPlatform {

namespace {

// openat retried while a signal interrupts it; -1 with errno on failure.
int OpenAt(int folder, const char* name, int flags, mode_t mode) {
    int descriptor;
    do
        descriptor = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    while (descriptor == -1 && errno == EINTR);
    return descriptor;
}

// Closes `descriptor` keeping the errno of the failure that made it go.
int CloseFailed(int descriptor, int error) {
    ::close(descriptor);
    errno = error;
    return -1;
}

// How often a name that is missing when looked at, and made by another process before this one can
// make it, is looked at again.
constexpr int cLookAttempts = 8;

// The open(2) flags that say how a name is to be found or made; the reopen of a file that was
// looked at takes only the others.
constexpr int cNameFlags = O_CREAT | O_EXCL | O_NOFOLLOW | O_TRUNC | O_DIRECTORY;

int Refused(int error) {
    errno = error;
    return -1;
}

// A new file made exclusively at `name` (O_CREAT | O_EXCL are in `flags`), with its status.
int MadeAt(int folder, const char* name, int flags, mode_t mode, struct stat& status) {
    const int descriptor = OpenAt(folder, name, flags & ~O_TRUNC, mode);
    if (descriptor == -1) return -1;
    if (::fstat(descriptor, &status) != 0) return CloseFailed(descriptor, errno);
    return descriptor;
}

// The regular file that the O_PATH descriptor `looked` holds, opened with `flags` through
// /proc/self/fd: the very file that was looked at, whatever its name leads to by now.
int Reopened(int looked, int flags, struct stat& status) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", looked);
    int descriptor;
    do
        descriptor = ::open(path, (flags & ~cNameFlags) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1) return -1;
    if (::fstat(descriptor, &status) != 0) return CloseFailed(descriptor, errno);
    return descriptor;
}

// Gives an open regular file blocking reads and writes again; O_NONBLOCK only kept the open
// from waiting on something that was no regular file. `flags` are the flags it was opened with:
// F_SETFL changes only the status flags among them (O_APPEND, O_NONBLOCK), so they need not be
// asked for first.
int Blocking(int descriptor, int flags) {
    if (::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
        return CloseFailed(descriptor, errno);
    return descriptor;
}

// Whether content may be written into the file with this status in place: a regular file that
// no other name shares.
bool OwnRegularFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Waits for a rename that is under way in `folder` to end. A rename that takes a name away from a
// file lowers the file's count of names before the name stops leading to it, so a look-up made
// meanwhile still finds the file there with a count that no longer includes that name. Renaming a
// name onto itself without replacing changes nothing, but takes the folder's lock as every rename
// does.
void AwaitRenamesIn(int folder, const char* name) {
    ::renameat2(folder, name, folder, name, RENAME_NOREPLACE);
}

// Whether the open regular file `descriptor` is the file at `name` in `folder` and no other name
// shares it. The count of names alone does not tell: another user may swap a hard link to a file
// of root's in at the name before the open and swap it out again before the count is read. So the
// count is read before and after the name is looked at, and the change time, which every new or
// lost name moves, must not have moved between the two. A file that another process writes
// meanwhile moves it too, and is looked at again a few times.
bool OneNameAt(int folder, const char* name, int descriptor) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat before {
        }, entry{}, after{};
        if (::fstat(descriptor, &before) != 0 || !OwnRegularFile(before)) return false;
        AwaitRenamesIn(folder, name);
        if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            entry.st_dev != before.st_dev || entry.st_ino != before.st_ino)
            return false;
        if (::fstat(descriptor, &after) != 0 || !OwnRegularFile(after)) return false;
        if (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
            after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
            return true;
    }
    return false;
}

// OpenRegularFileAt, keeping the status the open was decided on.
int OpenRegularAt(int folder, const char* name, int flags, mode_t mode, struct stat& status) {
    const int descriptor = OpenLookedAt(folder, name, flags, mode, status);
    if (descriptor == -1) return -1;
    // What is written in place lands in every name of the file: another user's hard link to a
    // file of root's would have root write into that file. A file this open made exclusively is
    // new: whatever names it may get later lead to it, never to another file.
    const bool made = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if ((flags & O_ACCMODE) != O_RDONLY && !made && !OneNameAt(folder, name, descriptor))
        return CloseFailed(descriptor, EMLINK);
    if ((flags & O_TRUNC) != 0 && ::ftruncate(descriptor, 0) != 0)
        return CloseFailed(descriptor, errno);
    return Blocking(descriptor, flags);
}

// Whether the status is a device's: never written, and never replaced either (a device node
// stands where the system put it, /dev/null for all).
bool IsDevice(const struct stat& status) {
    return S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

// Makes a new empty file exclusively beside `name` in `folder` and renames it over `name`,
// leaving whatever stood there (and its other names) untouched. The open new file, or -1 with
// errno (the new file is removed again then).
int ReplaceAt(int folder, const char* name, mode_t creationMode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string beside = NameBeside(name);
        const int descriptor =
            OpenAt(folder, beside.c_str(), O_RDWR | O_CREAT | O_EXCL, creationMode);
        if (descriptor == -1 && errno == EEXIST) continue;
        if (descriptor == -1) return -1;
        if (::renameat(folder, beside.c_str(), folder, name) != 0) {
            const int error = errno;
            ::unlinkat(folder, beside.c_str(), 0);
            return CloseFailed(descriptor, error);
        }
        return Blocking(descriptor, O_RDWR);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::string NameBeside(const std::string& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        for (unsigned char& byte : random)
            byte = static_cast<unsigned char>(::rand());
    std::string beside = name.substr(0, NAME_MAX - 1 - sizeof random) + ".";
    for (const unsigned char byte : random)
        beside += letters[byte % (sizeof letters - 1)];
    return beside;
}

int OpenAsNewFileAt(int folder, const char* name, std::uint32_t creationMode) {
    const auto mode = static_cast<mode_t>(creationMode);
    // Nothing but a regular file is ever opened: a link or a folder at the name is refused, a
    // device left as it is and refused, a FIFO or a socket replaced without being opened.
    struct stat status {};
    const int descriptor = OpenLookedAt(folder, name, O_RDWR | O_CREAT, mode, status);
    if (descriptor == -1) {
        if (errno != EINVAL || status.st_mode == 0 || IsDevice(status)) return -1;
        return ReplaceAt(folder, name, mode);
    }
    if (!OneNameAt(folder, name, descriptor)) {
        ::close(descriptor);
        return ReplaceAt(folder, name, mode);
    }
    if (::ftruncate(descriptor, 0) != 0) return CloseFailed(descriptor, errno);
    return Blocking(descriptor, O_RDWR);
}

int OpenLookedAt(int folder, const char* name, int flags, std::uint32_t creationMode,
                 struct stat& status) {
    const auto mode = static_cast<mode_t>(creationMode);
    // An exclusive creation never opens what is there already.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
        return MadeAt(folder, name, flags, mode, status);
    for (int attempt = 0; attempt < cLookAttempts; ++attempt) {
        status = {};
        OwnedDescriptor looked(OpenToLookAt(folder, name, false, status));
        if (!looked.IsOpen()) {
            if (errno != ENOENT || (flags & O_CREAT) == 0) return -1;
            const int made = MadeAt(folder, name, flags | O_EXCL, mode, status);
            // Another process made the name meanwhile: what it made is looked at in turn.
            if (made == -1 && errno == EEXIST) continue;
            return made;
        }
        if (S_ISLNK(status.st_mode)) return Refused(ELOOP);
        if (S_ISDIR(status.st_mode)) return Refused(EISDIR);
        if (!S_ISREG(status.st_mode)) return Refused(EINVAL);
        return Reopened(looked.Get(), flags, status);
    }
    return Refused(EEXIST);
}

int OpenRegularFileAt(int folder, const char* name, int flags, std::uint32_t creationMode) {
    struct stat status {};
    return OpenRegularAt(folder, name, flags, static_cast<mode_t>(creationMode), status);
}

int OpenPath(std::string_view path, PathOpen how, std::uint32_t creationMode) noexcept {
    try {
        const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
        const ::FileLocation location(
            FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size())));
        const WalkedEntry entry = WalkPath(path, location, LastLink::Followed);
        switch (how) {
        case PathOpen::Reading: {
            // Looked at before it is opened: no pipe or device at the name is ever opened.
            struct stat status {};
            const int descriptor = OpenRegularToReadAt(entry.Folder(), entry.Name(), false, status);
            return descriptor == -1 ? -1 : Blocking(descriptor, O_RDONLY);
        }
        case PathOpen::Appending:
            return OpenRegularFileAt(entry.Folder(), entry.Name(), O_WRONLY | O_CREAT | O_APPEND,
                                     creationMode);
        case PathOpen::AsNew:
            return OpenAsNewFileAt(entry.Folder(), entry.Name());
        }
        errno = EINVAL;
    } catch (const FileIOError& error) {
        errno = error.GetCode() != 0 ? error.GetCode() : EIO;
    } catch (const std::exception&) {
        errno = ENOMEM;
    }
    return -1;
}

void FileWritingPath::OpenExisting(const FileLocation& location) {
    Open(location, LastLink::Followed,
         [](int folder, const char* name) { return OpenRegularFileAt(folder, name, O_RDWR); });
}

void FileWritingPath::OpenNew(const FileLocation& location) {
    OpenNew(location, 0666);
}

void FileWritingPath::OpenNew(const FileLocation& location, std::uint32_t creationMode) {
    Open(location, LastLink::Kept, [creationMode](int folder, const char* name) {
        return OpenRegularFileAt(folder, name, O_RDWR | O_CREAT | O_EXCL, creationMode);
    });
}

void FileWritingPath::OpenExistingOrNew(const FileLocation& location) {
    Open(location, LastLink::Followed, [](int folder, const char* name) {
        return OpenRegularFileAt(folder, name, O_RDWR | O_CREAT);
    });
}

void FileWritingPath::OpenNewOrAsNew(const FileLocation& location) {
    Open(location, LastLink::Followed,
         [](int folder, const char* name) { return OpenAsNewFileAt(folder, name); });
}

void FileWritingPath::OpenNewOrAsNewAt(int folder, const char* name, const FileLocation& location) {
    Close();
    RecordLocation(location);
    AdoptOrThrow(OpenAsNewFileAt(folder, name), location);
}

void FileWritingPath::OpenExistingAt(int folder, const char* name, const FileLocation& location) {
    OpenInFolder(folder, name, O_RDWR, location);
}

void FileWritingPath::OpenExistingOrNewAt(int folder, const char* name,
                                          const FileLocation& location) {
    OpenInFolder(folder, name, O_RDWR | O_CREAT, location);
}

void FileWritingPath::OpenInOwnFolder(const OwnFolder& folder, const char* name,
                                      const FileLocation& location, bool create) {
    Close();
    RecordLocation(location);
    struct stat status {};
    OwnedDescriptor descriptor(folder.OpenEntry(name, O_RDWR | (create ? O_CREAT : 0), status));
    if (!descriptor.IsOpen()) {
        const int error = errno;
        if (error == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
        ThrowError(location, error);
    }
    if (!S_ISREG(status.st_mode)) ThrowError(location, EINVAL);
    if (status.st_nlink != 1) throw FileWithOtherNames(location, EMLINK);
    Adopt(descriptor.Release());
    AdoptStatus(status);
}

void FileWritingPath::OpenNewInOwnFolder(const OwnFolder& folder, const char* name,
                                         const FileLocation& location) {
    Close();
    RecordLocation(location);
    struct stat status {};
    OwnedDescriptor descriptor(folder.OpenEntry(name, O_RDWR | O_CREAT | O_EXCL, status));
    if (!descriptor.IsOpen()) ThrowError(location, errno);
    Adopt(descriptor.Release());
    AdoptStatus(status);
}

void FileWritingPath::OpenInFolder(int folder, const char* name, int flags,
                                   const FileLocation& location) {
    Close();
    RecordLocation(location);
    struct stat status {};
    const int descriptor = OpenRegularAt(folder, name, flags, 0666, status);
    AdoptOrThrow(descriptor, location);
    AdoptStatus(status);
}

void FileWritingPath::Open(const FileLocation& location, LastLink last,
                           const std::function<int(int, const char*)>& open) {
    Close();
    RecordLocation(location);
    const WalkedEntry entry = WalkTo(location, last);
    AdoptOrThrow(open(entry.Folder(), entry.Name()), location);
}

void FileWritingPath::AdoptOrThrow(int descriptor, const FileLocation& location) {
    if (descriptor == -1 && errno == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
    if (descriptor == -1 && errno == EMLINK) throw FileWithOtherNames(location, EMLINK);
    if (descriptor == -1) ThrowError(location, errno);
    Adopt(descriptor);
}

void FileWritingPath::Flush() const {
    if (::fsync(Descriptor()) != 0) ThrowError(Location(), errno);
}

void FileWritingPath::SetLength(std::uint64_t length) {
    if (length <= Length()) {
        if (::ftruncate(Descriptor(), static_cast<off_t>(length)) != 0)
            ThrowError(Location(), errno);
        return;
    }
    const char zero = 0;
    for (;;) {
        const ssize_t written = ::pwrite(Descriptor(), &zero, 1, static_cast<off_t>(length - 1));
        if (written == 1) return;
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing would otherwise be asked again forever.
        ThrowError(Location(), written < 0 ? errno : EIO);
    }
}

void FileWritingPath::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::WritingPath, location, code);
}

} // namespace UnixPlatform
