// ClientComplianceLock: the advisory lock on "lockfile" in the request folder that local programs
// hold while they use the compliance interface. The agent takes it once, when its polling thread
// starts, to clear files left over. The folder is writable by every user, so the lock file is
// opened without following a link, and a link or anything but a regular file is refused.
#pragma once

class ClientComplianceLock {
public:
    static ClientComplianceLock& The();
    ClientComplianceLock() = default;
    ~ClientComplianceLock() { Unlock(); }
    ClientComplianceLock(const ClientComplianceLock&) = delete;
    ClientComplianceLock& operator=(const ClientComplianceLock&) = delete;

    // A non-blocking exclusive lock of the whole file. False when this object already holds it,
    // another process holds it, or the file cannot be opened safely.
    bool Lock();
    // Releases a lock held; nothing otherwise.
    void Unlock();

private:
    int descriptor_ = -1;
};
