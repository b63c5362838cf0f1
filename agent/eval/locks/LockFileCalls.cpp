// Opening lock files and whole-file record-lock requests.
#include "agent/eval/locks/LockFileCalls.h"

#include "agent/eval/locks/FileErrors.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

struct HeldFiles {
    std::mutex mutex;
    // The number of FileWriteLock objects holding each file.
    std::map<FileIdentity, int> holders;
    // Record locks are not inherited: a child made by fork starts with none.
    pid_t owner = 0;

    std::map<FileIdentity, int>& Holders() {
        if (owner != ::getpid()) {
            holders.clear();
            owner = ::getpid();
        }
        return holders;
    }
};

HeldFiles& Held() {
    static HeldFiles held;
    return held;
}

bool IdentityOf(int descriptor, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

} // namespace

namespace LockFileCalls {

FileWriteLock::FileDescriptor Open(const FileLocation& location, mode_t mode) {
    const auto path = location.LibPath();
    // Looked at before it is opened: a pipe or a device at the name is never opened (the open of
    // some devices acts by itself), only a regular file, or a new one made exclusively.
    struct stat status {};
    const int descriptor =
        UnixPlatform::OpenLookedAt(AT_FDCWD, path.begin(), O_RDWR | O_CREAT, mode, status);
    if (descriptor == -1) FileErrors::ThrowOpenError(location, errno);
    // Lock requests wait by blocking.
    if (::fcntl(descriptor, F_SETFL, 0) != 0) {
        const int error = errno;
        ::close(descriptor);
        FileErrors::ThrowOpenError(location, error);
    }
    return FileWriteLock::FileDescriptor(descriptor);
}

struct flock WholeFile(short type) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
    return request;
}

} // namespace LockFileCalls

namespace LockFileCalls {

void NoteHeld(int descriptor) {
    FileIdentity identity;
    if (!IdentityOf(descriptor, identity)) return;
    const std::lock_guard<std::mutex> guard(Held().mutex);
    ++Held().Holders()[identity];
}

void NoteReleased(int descriptor) {
    FileIdentity identity;
    if (!IdentityOf(descriptor, identity)) return;
    const std::lock_guard<std::mutex> guard(Held().mutex);
    auto& holders = Held().Holders();
    const auto found = holders.find(identity);
    if (found != holders.end() && --found->second == 0) holders.erase(found);
}

bool HeldHere(const FileLocation& location) {
    struct stat status {};
    const auto path = location.LibPath();
    if (::lstat(path.begin(), &status) != 0) return false;
    const std::lock_guard<std::mutex> guard(Held().mutex);
    return Held().Holders().count({status.st_dev, status.st_ino}) != 0;
}

} // namespace LockFileCalls
