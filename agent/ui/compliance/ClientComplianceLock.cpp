// The compliance lock file: made with mode 0666 or opened as it stands, never through a link, and
// never by changing the process's umask.
#include "agent/ui/compliance/ClientComplianceLock.h"

#include "agent/ui/compliance/ClientComplianceFiles.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr int cOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The lock file, made exclusively when it is not there, or opened as it stands; -1 on failure.
// The umask, which every thread shares, is never changed: a file made here gets its mode 0666 on
// its own descriptor, and a file that stood there keeps its mode (the folder is every user's, so
// it may be another user's hard link to a file of root's).
int OpenLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int made = ::open(path.c_str(), cOpenFlags | O_CREAT | O_EXCL, 0666);
        if (made != -1) {
            if (::fchmod(made, 0666) == 0) return made;
            ::close(made);
            return -1;
        }
        if (errno != EEXIST) return -1;
        // Looked at before it is opened: a pipe or a device a user put there is never opened.
        struct stat status {};
        const int standing =
            UnixPlatform::OpenLookedAt(AT_FDCWD, path.c_str(), cOpenFlags, 0, status);
        // Gone again between the two opens: made on the next round.
        if (standing != -1 || errno != ENOENT) return standing;
    }
    return -1;
}

} // namespace

ClientComplianceLock& ClientComplianceLock::The() {
    static ClientComplianceLock lock;
    return lock;
}

bool ClientComplianceLock::Lock() {
    if (descriptor_ != -1) return false;
    try {
        const std::string path(ComplianceLockFileName().LibPath().begin());
        const int file = OpenLockFile(path);
        if (file == -1) return false;
        struct stat status {};
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
            ::fcntl(file, F_SETLK, &whole) != 0) {
            ::close(file);
            return false;
        }
        descriptor_ = file;
        return true;
    } catch (...) {
        return false;
    }
}

void ClientComplianceLock::Unlock() {
    if (descriptor_ == -1) return;
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(descriptor_, F_SETLK, &whole);
    ::close(descriptor_);
    descriptor_ = -1;
}
