// Thread owners: joining on destruction, the group's reaping pass, and abandoned threads, whose
// work stays alive in a process-wide list until the thread has finished.
#include "agent/webserver/core/ThreadGroup.h"

#include <pthread.h>

#include <mutex>

namespace {

// Entries of abandoned threads: detached, so they are never joined; an entry is dropped once its
// thread says it has finished with its work.
std::mutex g_abandonedMutex;
std::list<ThreadGroup::Entry>& Abandoned() {
    static auto* list = new std::list<ThreadGroup::Entry>;
    return *list;
}

void DropFinishedAbandoned() {
    Abandoned().remove_if([](const ThreadGroup::Entry& entry) { return entry.first.IsFinished(); });
}

} // namespace

AutoThread AutoThread::CreateThread(ThreadWork& work) {
    return AutoThread(UnixPlatform::CreateThread(work));
}

AutoThread AutoThread::Seize(Thread thread) {
    return AutoThread(std::move(thread));
}

AutoThread::AutoThread(AutoThread&& other) noexcept : m_thread(other.Release()) {}

AutoThread& AutoThread::operator=(AutoThread&& other) {
    if (this == &other) return *this;
    Thread previous = std::exchange(m_thread, other.Release());
    UnixPlatform::JoinThread(previous);
    return *this;
}

AutoThread::~AutoThread() {
    try {
        UnixPlatform::JoinThread(m_thread);
    } catch (...) {
        // A destructor cannot report the failed join.
    }
}

Thread AutoThread::Release() {
    return std::exchange(m_thread, Thread());
}

void AutoThread::Swap(AutoThread& other) noexcept {
    std::swap(m_thread, other.m_thread);
}

ThreadGroup::~ThreadGroup() {
    try {
        JoinAll();
    } catch (...) {
        // A destructor cannot report the failed join.
    }
}

void ThreadGroup::CreateThread(std::unique_ptr<ThreadWork> work) {
    const SharingPtr<ThreadWork> shared(work.release());
    AutoThread started = AutoThread::CreateThread(*shared);
    threads.emplace_back(started.Release(), shared);
}

void ThreadGroup::ReapFinishedThreads() {
    for (auto entry = threads.begin(); entry != threads.end();) {
        if (TryJoinThreadGroupPair(*entry))
            entry = threads.erase(entry);
        else
            ++entry;
    }
}

void ThreadGroup::JoinAll() {
    for (const Entry& entry : threads)
        JoinThreadGroupPair(entry);
    threads.clear();
}

void ThreadGroup::AbandonThreads() {
    const std::lock_guard<std::mutex> lock(g_abandonedMutex);
    DropFinishedAbandoned();
    for (Entry& entry : threads) {
        if (UnixPlatform::TryJoinThread(entry.first)) continue;
        ::pthread_detach(entry.first.PThread());
        Abandoned().push_back(std::move(entry));
    }
    threads.clear();
}

unsigned ThreadGroup::NumberOfThreads() const {
    return unsigned(threads.size());
}

unsigned ThreadGroup::NumberOfActiveThreads() {
    ReapFinishedThreads();
    return NumberOfThreads();
}

bool ThreadGroup::TryJoinThreadGroupPair(Entry entry) {
    return UnixPlatform::TryJoinThread(entry.first);
}

void ThreadGroup::JoinThreadGroupPair(Entry entry) {
    AutoThread::Seize(entry.first);
}
