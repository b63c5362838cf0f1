// ThreadsafeOwnershipQueue: a queue that producers on any thread hand owned objects to and one
// consumer empties at once. An event is set while the queue holds anything.
#pragma once

#include "agent/settings/process/UnixEvent.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

template <class T>
class ThreadsafeOwnershipQueue {
public:
    // Takes ownership of `element` and appends it.
    void PushBack(std::unique_ptr<T> element) {
        std::shared_ptr<T> shared(std::move(element));
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(shared));
        if (queue_.size() == 1) ready_.SetEvent();
    }
    // Moves every element into `out`, oldest first, and leaves the queue empty.
    void ReadAll(std::deque<std::shared_ptr<T>>& out) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::shared_ptr<T>& element : queue_)
            out.push_back(std::move(element));
        queue_.clear();
        ready_.ResetEvent();
    }
    // Set while the queue holds anything.
    const UnixPlatform::Event& Ready() const { return ready_; }

private:
    std::mutex mutex_;
    std::deque<std::shared_ptr<T>> queue_;
    UnixPlatform::Event ready_;
};
