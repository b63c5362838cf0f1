// Threadable: one thread per object however often it is started, the last reference deleting the
// object whichever side lets go last, a throwing Main, empty references and the stack minimum.
#include "foundation/threads/Threadable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Counts its runs and its deletion; Main waits until the test lets it go.
class GatedJob : public Threadable {
public:
    GatedJob(std::atomic<int>& runs, std::atomic<bool>& deleted, bool throws = false)
        : runs_(runs), deleted_(deleted), throws_(throws) {}
    ~GatedJob() override { deleted_.store(true); }

    void Main() override {
        runs_.fetch_add(1);
        std::unique_lock<std::mutex> hold(lock_);
        gate_.wait(hold, [this] { return open_; });
        if (throws_) throw std::runtime_error("job failed");
    }
    void Open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        gate_.notify_all();
    }

private:
    std::atomic<int>& runs_;
    std::atomic<bool>& deleted_;
    bool throws_;
    std::mutex lock_;
    std::condition_variable gate_;
    bool open_ = false;
};

bool Eventually(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

TEST(Threadable, RunTwiceMakesOneThreadAndTheOwnerDeletesAFinishedJob) {
    std::atomic<int> runs{0};
    std::atomic<bool> deleted{false};
    auto* job = new GatedJob(runs, deleted);
    {
        ThreadableRef owner(job);
        owner.Run();
        owner.Run();
        EXPECT_FALSE(owner.GetFinished());
        job->Open();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!owner.GetFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(owner.GetFinished());
        EXPECT_FALSE(owner.GetUnhandledException());
    }
    EXPECT_TRUE(Eventually(deleted));
    EXPECT_EQ(runs.load(), 1);
}

TEST(Threadable, AnOwnerDroppingItsReferenceMidMainLeavesTheObjectToTheThread) {
    std::atomic<int> runs{0};
    std::atomic<bool> deleted{false};
    auto* job = new GatedJob(runs, deleted);
    {
        ThreadableRef owner(job);
        owner.Run();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (runs.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(deleted.load());
    job->Open();
    EXPECT_TRUE(Eventually(deleted));
}

TEST(Threadable, AThrowingMainSetsBothFlags) {
    std::atomic<int> runs{0};
    std::atomic<bool> deleted{false};
    auto* job = new GatedJob(runs, deleted, true);
    ThreadableRef owner(job);
    owner.Run();
    job->Open();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!owner.GetFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(owner.GetFinished());
    EXPECT_TRUE(owner.GetUnhandledException());
    EXPECT_FALSE(owner.GetTimeoutAbort());
}

TEST(Threadable, AnEmptyReferenceReportsFinishedAndTimeoutAbort) {
    ThreadableRef empty;
    EXPECT_TRUE(empty.GetFinished());
    EXPECT_TRUE(empty.GetTimeoutAbort());
    EXPECT_EQ(empty.GetThreadable(), nullptr);
    empty.Run();
    empty.Main();
}

TEST(Threadable, TheStackIsAtLeastHalfAMebibyte) {
    EXPECT_EQ(Threadable::StackSizeFor(256 * 1024), 512u * 1024);
    EXPECT_EQ(Threadable::StackSizeFor(1024 * 1024), 1024u * 1024);
    EXPECT_EQ(Threadable::StackSizeFor(512 * 1024), 512u * 1024);
}

TEST(Threadable, ReferencesCountDownNoFurtherThanZero) {
    std::atomic<int> runs{0};
    std::atomic<bool> deleted{false};
    GatedJob job(runs, deleted);
    EXPECT_EQ(job.AddReference(), 1u);
    EXPECT_EQ(job.RemoveReference(), 0u);
    EXPECT_EQ(job.RemoveReference(), 0u);
}

// An owner that keeps the job itself waits for its thread to let go: not before Main has ended,
// and on return the thread holds no reference any more.
TEST(Threadable, AnOwnerAwaitingTheThreadReturnsOnlyOnceTheThreadLetGo) {
    std::atomic<int> runs{0};
    std::atomic<bool> deleted{false};
    GatedJob job(runs, deleted);
    job.AddReference();
    job.Run();
    std::atomic<bool> returned{false};
    std::thread owner([&] {
        job.AwaitReferencesAtMost(1);
        returned.store(true);
    });
    while (runs.load() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    job.Open();
    owner.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(job.GetFinished());
    EXPECT_EQ(job.References(), 1u);
    EXPECT_EQ(job.RemoveReference(), 0u);
    EXPECT_FALSE(deleted.load());
}

} // namespace
