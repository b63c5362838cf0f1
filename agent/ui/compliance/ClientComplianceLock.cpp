// The compliance lock file: opened or made with mode 0666, never through a link.
#include "agent/ui/compliance/ClientComplianceLock.h"

#include "agent/ui/compliance/ClientComplianceFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ClientComplianceLock& ClientComplianceLock::The() {
    static ClientComplianceLock lock;
    return lock;
}

bool ClientComplianceLock::Lock() {
    if (descriptor_ != -1) return false;
    try {
        const std::string path(ComplianceLockFileName().LibPath().begin());
        const mode_t mask = ::umask(0);
        const int file = ::open(
            path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        ::umask(mask);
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
