// Thread owners: joining on destruction and on assignment, release, and the group's counting,
// reaping without waiting, joining in order and abandoning.
#include "agent/webserver/core/ThreadGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Work that runs until opened; it counts its own destruction.
class GatedWork : public ThreadWork {
public:
    explicit GatedWork(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~GatedWork() override {
        if (destroyed_) ++*destroyed_;
    }
    void operator()() override {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
        ran = true;
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    std::atomic<bool> ran{false};

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    std::atomic<int>* destroyed_;
};

// Opens the gate after a delay, from another thread.
void OpenLater(GatedWork& work, int milliseconds = 100) {
    std::thread([&work, milliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        work.Open();
    }).detach();
}

TEST(AutoThread, DestructionAndAssignmentWaitForTheHeldThread) {
    GatedWork first;
    {
        AutoThread owner = AutoThread::CreateThread(first);
        OpenLater(first);
    }
    EXPECT_TRUE(first.ran);

    GatedWork held, next;
    next.Open();
    AutoThread owner = AutoThread::CreateThread(held);
    AutoThread other = AutoThread::CreateThread(next);
    OpenLater(held);
    owner = std::move(other);
    EXPECT_TRUE(held.ran);
}

TEST(AutoThread, ReleasedThreadIsNotWaitedFor) {
    GatedWork work;
    Thread released;
    {
        AutoThread owner = AutoThread::CreateThread(work);
        released = owner.Release();
    }
    EXPECT_FALSE(work.ran);
    EXPECT_FALSE(TryJoinThread(released));
    work.Open();
    AutoThread::Seize(released);
    EXPECT_TRUE(work.ran);
    EXPECT_TRUE(TryJoinThread(Thread()));
}

TEST(ThreadGroup, FinishedThreadsCountUntilReaped) {
    ThreadGroup group;
    auto work = std::make_unique<GatedWork>();
    GatedWork* raw = work.get();
    work->Open();
    group.CreateThread(std::move(work));
    for (int i = 0; i < 5000 && !raw->ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(group.NumberOfThreads(), 1u);
    EXPECT_EQ(group.NumberOfActiveThreads(), 0u);
    EXPECT_EQ(group.NumberOfThreads(), 0u);
}

TEST(ThreadGroup, ReapingDropsOnlyTheFinishedAndKeepsOrder) {
    std::atomic<int> destroyed{0};
    auto first = std::make_unique<GatedWork>(&destroyed);
    auto middle = std::make_unique<GatedWork>(&destroyed);
    auto last = std::make_unique<GatedWork>(&destroyed);
    GatedWork* firstRaw = first.get();
    GatedWork* middleRaw = middle.get();
    GatedWork* lastRaw = last.get();
    {
        ThreadGroup group;
        group.CreateThread(std::move(first));
        group.CreateThread(std::move(middle));
        group.CreateThread(std::move(last));
        EXPECT_EQ(group.NumberOfThreads(), 3u);
        middleRaw->Open();
        for (int i = 0; i < 5000 && destroyed == 0; ++i) {
            group.ReapFinishedThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(group.NumberOfThreads(), 2u);
        EXPECT_FALSE(firstRaw->ran);
        EXPECT_FALSE(lastRaw->ran);
        OpenLater(*lastRaw, 50);
        OpenLater(*firstRaw, 150);
    }
    // The group's destruction waited for both and freed their work.
    EXPECT_EQ(destroyed, 3);
}

TEST(ThreadGroup, AbandonedThreadsKeepTheirWorkUntilTheyEnd) {
    std::atomic<int> destroyed{0};
    auto work = std::make_unique<GatedWork>(&destroyed);
    GatedWork* raw = work.get();
    ThreadGroup group;
    group.CreateThread(std::move(work));
    group.AbandonThreads();
    EXPECT_EQ(group.NumberOfThreads(), 0u);
    EXPECT_EQ(destroyed, 0);
    raw->Open();
    for (int i = 0; i < 5000 && !raw->ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(raw->ran);
}

} // namespace
