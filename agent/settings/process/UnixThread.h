// Joinable POSIX threads with a stack of at least 512 KiB: UnixPlatform::CreateThread starts one
// that runs a Callable, JoinThread waits for it, TryJoinThread joins it only when it has already
// finished. A Thread is a value; its copies share the thread's data, which lives until the last
// copy and the thread itself are both done with it.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/threads/Callable.h"
#include "foundation/core/threads/MutexGuarded.h"
#include "foundation/core/threads/SharingPtr.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace UnixPlatform {

// A POSIX thread call failed with ErrorNumber().
class ThreadError : public DebuggableException {
public:
    explicit ThreadError(std::int32_t error) : error_(error) {}
    std::int32_t ErrorNumber() const { return error_; }

private:
    std::int32_t error_;
};

// What a thread shares with the Thread values that name it.
struct ThreadData {
    explicit ThreadData(Callable<void (*)()>& toRun) : callable(&toRun) {}
    Callable<void (*)()>* callable;
    // Set once the callable and the thread-exit routines have run.
    MutexGuarded<bool> finished{false};
};

class Thread {
public:
    // The empty thread.
    Thread() = default;
    Thread(pthread_t id, SharingPtr<ThreadData> data) : id_(id), data_(std::move(data)) {}

    pthread_t PThread() const { return id_; }
    bool IsEmpty() const { return !data_; }
    bool IsFinished() const { return data_ && *data_->finished.Acquire(); }

private:
    pthread_t id_ = 0;
    SharingPtr<ThreadData> data_;
};

// The smallest stack a thread of ours gets.
inline constexpr std::size_t cMinimumThreadStack = 0x80000;

// Starts a joinable thread that runs `callable` (which must outlive the thread), then the
// thread-exit routines. An exception that escapes the callable ends the process. Throws
// ThreadError when a thread call fails.
Thread CreateThread(Callable<void (*)()>& callable);
// Waits for the thread to end; nothing for the empty thread. Throws ThreadError.
void JoinThread(Thread thread);
// True when there is nothing to wait for or the thread has finished and is now joined; false,
// without waiting, while it runs. Throws ThreadError when the join fails.
bool TryJoinThread(Thread thread);
pthread_t CurrentThreadIdentifier();

} // namespace UnixPlatform
