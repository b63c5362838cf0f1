// FileWriteLock: taking, holding and releasing the writer's lock of a LockingDataLocation.
#include "agent/eval/locks/FileWriteLock.h"

#include "agent/eval/locks/FileErrors.h"
#include "agent/eval/locks/LockFileCalls.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/SystemCallRetry.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>

namespace {

// The time-out test of the waits. Unlimited never expires; otherwise the time-out has passed when
// the clock is before the start (it was set back) or more than the time-out after it.
class Deadline {
public:
    explicit Deadline(TimeInterval timeout)
        : timeout_(timeout), unlimited_(timeout == FileWriteLock::unlimited),
          start_(unlimited_ ? Instant() : Instant::Now()) {}

    bool Unlimited() const { return unlimited_; }
    bool Passed() const {
        if (unlimited_) return false;
        const Instant now = Instant::Now();
        // now - start cannot wrap once now >= start, so a huge time-out never expires early.
        return now < start_ || now - start_ > timeout_;
    }
    // The time left; zero once passed.
    TimeInterval Remaining() const {
        if (Passed()) return TimeInterval::Zero();
        return timeout_ - (Instant::Now() - start_);
    }

private:
    TimeInterval timeout_;
    bool unlimited_;
    Instant start_;
};

// The signal that ends a blocked lock call at its deadline. Its handler does nothing; it is
// installed without SA_RESTART, so the blocked call returns EINTR.
int WakeSignal() {
    return SIGRTMAX - 1;
}

void IgnoreWake(int) {}

void InstallWakeHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = &IgnoreWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(WakeSignal(), &action, nullptr);
    });
}

// While it lives, the calling thread gets the wake signal once `timeout` has passed, and every
// 10 ms after that: a signal that comes just before the thread starts to wait is followed by
// another, so the wait always ends soon after the deadline. The thread sleeps meanwhile; nothing
// polls.
class DeadlineAlarm {
public:
    explicit DeadlineAlarm(TimeInterval timeout) {
        InstallWakeHandler();
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, WakeSignal());
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &previousMask_);
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = ::gettid(); // the calling thread alone
        created_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        if (!created_) return;
        const std::int64_t microseconds = std::max<std::int64_t>(timeout.Microseconds(), 1);
        struct itimerspec when {};
        when.it_value.tv_sec = static_cast<time_t>(microseconds / 1000000);
        when.it_value.tv_nsec = static_cast<long>(microseconds % 1000000 * 1000);
        when.it_interval.tv_nsec = 10000000;
        armed_ = ::timer_settime(timer_, 0, &when, nullptr) == 0;
    }
    ~DeadlineAlarm() {
        if (created_) ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    DeadlineAlarm(const DeadlineAlarm&) = delete;
    DeadlineAlarm& operator=(const DeadlineAlarm&) = delete;

    // False when the system gave no timer: the wait could not end at its deadline.
    bool Armed() const { return armed_; }

private:
    timer_t timer_{};
    bool created_ = false;
    bool armed_ = false;
    sigset_t previousMask_{};
};

bool Retryable(int error) {
    return error == EAGAIN || error == EACCES;
}

// Takes the exclusive record lock on the open lock file at `location`, waiting while another
// process holds a lock there. False when the deadline passed first. The wait blocks in the
// system (F_SETLKW); a limited one is ended by a DeadlineAlarm.
bool WaitForExclusiveLock(int descriptor, const FileLocation& location, const Deadline& deadline) {
    struct flock request = LockFileCalls::WholeFile(F_WRLCK);
    if (RETRY_fcntl(descriptor, F_SETLK, &request) == 0) return true;
    if (!Retryable(errno)) FileErrors::ThrowLockError(location, errno);
    if (deadline.Passed()) return false;
    std::optional<DeadlineAlarm> alarm;
    if (!deadline.Unlimited()) {
        alarm.emplace(deadline.Remaining());
        if (!alarm->Armed()) FileErrors::ThrowLockError(location, errno);
    }
    for (;;) {
        request = LockFileCalls::WholeFile(F_WRLCK);
        if (::fcntl(descriptor, F_SETLKW, &request) == 0) return true;
        const int error = errno;
        if (deadline.Passed()) return false;
        if (error != EINTR && !Retryable(error)) FileErrors::ThrowLockError(location, error);
    }
}

// Waits until no process holds a lock on the ".read" file: takes an exclusive lock there, which
// the system grants once the last reader has let go, and gives it up at once. False when the
// deadline passed first.
bool WaitForReaders(int descriptor, const FileLocation& location, const Deadline& deadline) {
    if (!WaitForExclusiveLock(descriptor, location, deadline)) return false;
    struct flock request = LockFileCalls::WholeFile(F_UNLCK);
    if (RETRY_fcntl(descriptor, F_SETLK, &request) != 0)
        FileErrors::ThrowLockError(location, errno);
    return true;
}

} // namespace

FileWriteLock::FileDescriptor&
FileWriteLock::FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        descriptor_ = other.release();
    }
    return *this;
}

void FileWriteLock::FileDescriptor::reset() {
    if (descriptor_ == -1) return;
    RETRY_close(descriptor_);
    descriptor_ = -1;
}

int FileWriteLock::FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

FileWriteLock::FileWriteLock(const LockingDataLocation& location, TimeInterval timeout)
    : location_(location) {
    Lock(timeout);
}

FileWriteLock::~FileWriteLock() {
    try {
        Unlock();
    } catch (...) {
        // Closing the descriptor (done by Unlock on every path) releases the lock anyway.
    }
}

bool FileWriteLock::Lock(TimeInterval timeout) {
    if (descriptor_.valid()) return true;
    const FileLocation writeLocation = location_.WriteLockLocation();
    const FileLocation readLocation = location_.ReadLockLocation();
    FileDescriptor writeFile = LockFileCalls::Open(writeLocation, 0600);
    const FileDescriptor readFile = LockFileCalls::Open(readLocation, 0600);
    const Deadline deadline(timeout);
    // On a time-out both files close on the way out, which drops a ".write" lock already taken.
    if (!WaitForExclusiveLock(writeFile.get(), writeLocation, deadline)) return false;
    if (!WaitForReaders(readFile.get(), readLocation, deadline)) return false;
    descriptor_ = std::move(writeFile); // opened close-on-exec
    LockFileCalls::NoteHeld(descriptor_.get());
    return true;
}

bool FileWriteLock::Lock(const LockingDataLocation& location, TimeInterval timeout) {
    if (location_.Compare(location) != 0) {
        Unlock();
        location_ = location;
    }
    return Lock(timeout);
}

void FileWriteLock::Unlock() {
    if (!descriptor_.valid()) return;
    const FileDescriptor held(descriptor_.release());
    LockFileCalls::NoteReleased(held.get());
    for (;;) {
        struct flock request = LockFileCalls::WholeFile(F_UNLCK);
        if (RETRY_fcntl(held.get(), F_SETLK, &request) == 0) return;
        const int error = errno;
        if (!Retryable(error)) FileErrors::ThrowLockError(location_.WriteLockLocation(), error);
    }
}

void FileWriteLock::EnsureReadWriteForUserOnly() {
    if (!descriptor_.valid()) return;
    // Through descriptors, so that a link planted at a lock file's name is never followed.
    ::fchmod(descriptor_.get(), 0600);
    const FileDescriptor readFile = LockFileCalls::Open(location_.ReadLockLocation(), 0600);
    ::fchmod(readFile.get(), 0600);
}
