// MutexGuarded<T>: a value and the recursive Mutex that guards it. Acquire() waits for the mutex
// and returns an ExclusivePointer<T>, through which the value is reached while the lock is held.
#pragma once

#include "foundation/core/threads/Mutex.h"

#include <utility>

// A pointer to a guarded value together with the acquisition of its mutex; the mutex is released
// when the pointer is destroyed. Movable, not copyable.
template <class T>
class ExclusivePointer {
public:
    ExclusivePointer(T* value, AutoMutexAquisition acquisition)
        : value_(value), acquisition_(std::move(acquisition)) {}
    ExclusivePointer(ExclusivePointer&& other) noexcept
        : value_(std::exchange(other.value_, nullptr)),
          acquisition_(std::move(other.acquisition_)) {}
    ExclusivePointer& operator=(ExclusivePointer&& other) {
        acquisition_ = std::move(other.acquisition_);
        value_ = std::exchange(other.value_, nullptr);
        return *this;
    }

    T* Get() const { return value_; }
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

private:
    T* value_;
    AutoMutexAquisition acquisition_;
};

template <class T>
class MutexGuarded {
public:
    MutexGuarded() = default;
    explicit MutexGuarded(T initial) : value_(std::move(initial)) {}

    MutexGuarded(const MutexGuarded&) = delete;
    MutexGuarded& operator=(const MutexGuarded&) = delete;

    ExclusivePointer<T> Acquire() { return Lock(&value_); }
    ExclusivePointer<const T> Acquire() const { return Lock(&value_); }

private:
    template <class U>
    ExclusivePointer<U> Lock(U* value) const {
        return ExclusivePointer<U>(value, AutoMutexAquisition(mutex_));
    }

    T value_{};
    mutable Mutex mutex_;
};
