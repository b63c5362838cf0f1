// InterProcessLock: fcntl record locks over the whole file.
#include "agent/eval/context/InterProcessLock.h"

#include <fcntl.h>
#include <unistd.h>

InterProcessLock::InterProcessLock(const char* path) {
    // For the owner alone, and never through a link planted at the name.
    descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) throw InterProcessLockCreateError();
}

InterProcessLock::~InterProcessLock() {
    Unlock();
    close(descriptor);
}

bool InterProcessLock::SetLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // up to any end
    return fcntl(descriptor, F_SETLK, &lock) == 0;
}

bool InterProcessLock::Lock() {
    held = SetLock(F_WRLCK);
    return held;
}

void InterProcessLock::Unlock() {
    if (!held) return;
    if (SetLock(F_UNLCK)) held = false;
}
