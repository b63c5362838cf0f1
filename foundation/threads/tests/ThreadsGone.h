// A test helper: waits until the threads a test started have really ended, so that none is still
// running its exit routines when the next test (or the process's exit) begins.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace Testing {

// The number of threads of this process.
inline int ThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// Waits up to ten seconds until no more than `count` threads are left; answers whether so.
inline bool AwaitThreadCount(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records the thread count when made and waits for it again when destroyed.
class ThreadsGone {
public:
    ThreadsGone() : fCount(ThreadCount()) {}
    ~ThreadsGone() { AwaitThreadCount(fCount); }
    ThreadsGone(const ThreadsGone&) = delete;
    ThreadsGone& operator=(const ThreadsGone&) = delete;

private:
    int fCount;
};

} // namespace Testing
