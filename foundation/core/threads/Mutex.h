// Mutex, the system-wide name of the recursive UnixPlatform::Mutex, and AutoMutexAquisition, the
// owner of one acquisition of such a mutex.
#pragma once

#include "foundation/core/threads/UnixMutex.h"

#include <utility>

class Mutex : public UnixPlatform::Mutex {
public:
    Mutex() = default;
};

// Holds one acquisition of a mutex, or none, and gives it back on destruction. Moving hands the
// acquisition over and leaves the source empty; it must be released on the thread that made it.
class AutoMutexAquisition {
public:
    AutoMutexAquisition() = default;
    // Waits for `mutex` and holds it.
    explicit AutoMutexAquisition(UnixPlatform::Mutex& mutex)
        : mutex_(UnixPlatform::WaitForMutex(mutex)) {}
    // Takes over an acquisition already made by WaitForMutex or TryMutex (nullptr: empty).
    explicit AutoMutexAquisition(UnixPlatform::Mutex* acquired) : mutex_(acquired) {}

    AutoMutexAquisition(AutoMutexAquisition&& other) noexcept
        : mutex_(std::exchange(other.mutex_, nullptr)) {}
    // Releases the acquisition held before and takes over the other's.
    AutoMutexAquisition& operator=(AutoMutexAquisition&& other) {
        if (this != &other) {
            UnixPlatform::Mutex* previous =
                std::exchange(mutex_, std::exchange(other.mutex_, nullptr));
            UnixPlatform::ReleaseMutex(previous);
        }
        return *this;
    }
    ~AutoMutexAquisition() { UnixPlatform::ReleaseMutex(mutex_); }

    explicit operator bool() const { return mutex_ != nullptr; }

private:
    UnixPlatform::Mutex* mutex_ = nullptr;
};
