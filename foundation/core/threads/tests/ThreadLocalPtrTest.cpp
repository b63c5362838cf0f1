// Thread-local pointers, their disposal when a thread runs its exit routines, and the keys under
// them.
#include "foundation/core/threads/ThreadLocalPtr.h"
#include "foundation/core/threads/ThreadExit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Counts its live instances.
struct Counted {
    static inline std::atomic<int> alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

// Runs `body` on a new thread that ends, as the system's threads do, with DoThreadExitRoutines.
void OnWorkerThread(const std::function<void()>& body) {
    std::thread([&] {
        body();
        DoThreadExitRoutines();
    }).join();
}

TEST(ThreadLocalPtr, EachThreadHasItsOwnValue) {
    ThreadLocalPtr<int> pointer;
    int mainValue = 1, workerValue = 2;
    EXPECT_EQ(pointer.Get(), nullptr);
    pointer = &mainValue;
    std::thread([&] {
        EXPECT_EQ(pointer.Get(), nullptr);
        pointer = &workerValue;
        EXPECT_EQ(*pointer, 2);
    }).join();
    EXPECT_EQ(pointer.Get(), &mainValue);
    pointer = nullptr;
}

TEST(ThreadLocalPtr, ThreadExitDeletesTheObjectUnderDisposeByDeleting) {
    ThreadLocalPtr<Counted, DisposeByDeleting> pointer;
    const int before = Counted::alive;
    OnWorkerThread([&] {
        pointer = new Counted;
        EXPECT_EQ(Counted::alive, before + 1);
        DoThreadExitRoutines();
        EXPECT_EQ(pointer.Get(), nullptr);
    });
    EXPECT_EQ(Counted::alive, before);
}

TEST(ThreadLocalPtr, ThreadExitOnlyClearsTheValueUnderDoNotDispose) {
    ThreadLocalPtr<Counted, DoNotDispose> pointer;
    auto object = std::make_unique<Counted>();
    const int before = Counted::alive;
    OnWorkerThread([&] {
        pointer = object.get();
        DoThreadExitRoutines();
        EXPECT_EQ(pointer.Get(), nullptr);
    });
    EXPECT_EQ(Counted::alive, before); // the object survives
}

TEST(ThreadLocalPtr, DestructionDisposesOfTheCallingThreadsValue) {
    const int before = Counted::alive;
    {
        ThreadLocalPtr<Counted, DisposeByDeleting> pointer;
        pointer = new Counted;
    }
    EXPECT_EQ(Counted::alive, before);
}

TEST(ThreadLocalPtr, ADestroyedPointerIsNoLongerCalledAtThreadExit) {
    auto early = std::make_unique<ThreadLocalPtr<Counted, DisposeByDeleting>>();
    ThreadLocalPtr<Counted, DisposeByDeleting> late;
    early.reset(); // a later thread exit must not reach it (the sanitizer would report it)
    const int before = Counted::alive;
    OnWorkerThread([&] { late = new Counted; });
    EXPECT_EQ(Counted::alive, before);
}

// An object whose disposal destroys another thread-local pointer: the disposer walk meets a
// removal on its own thread.
struct Holder {
    ThreadLocalPtr<Counted, DisposeByDeleting> inner;
};

TEST(ThreadLocalPtr, ADisposerMayDestroyAnotherThreadLocalPointer) {
    ThreadLocalPtr<Holder, DisposeByDeleting> outer;
    ThreadLocalPtr<Counted, DisposeByDeleting> after;
    const int before = Counted::alive;
    OnWorkerThread([&] {
        outer = new Holder;
        outer->inner = new Counted;
        after = new Counted;
    });
    EXPECT_EQ(Counted::alive, before);
}

std::mutex routineMutex;
std::vector<std::pair<int, std::thread::id>> routineCalls;
void FirstRoutine() {
    std::lock_guard<std::mutex> lock(routineMutex);
    routineCalls.emplace_back(1, std::this_thread::get_id());
}
void SecondRoutine() {
    std::lock_guard<std::mutex> lock(routineMutex);
    routineCalls.emplace_back(2, std::this_thread::get_id());
}

TEST(ThreadExit, RoutinesRunInRegistrationOrderOnTheEndingThread) {
    // Routines stay registered for the life of the process: register them once.
    [[maybe_unused]] static const bool registered =
        (AtThreadExit(&FirstRoutine), AtThreadExit(&SecondRoutine), true);
    routineCalls.clear();
    std::thread::id worker;
    OnWorkerThread([&] { worker = std::this_thread::get_id(); });
    EXPECT_EQ(routineCalls,
              (std::vector<std::pair<int, std::thread::id>>{{1, worker}, {2, worker}}));
    for (const auto& call : routineCalls)
        EXPECT_NE(call.second, std::this_thread::get_id());
}

// A detached worker may end while the process exits, after the static objects are destroyed:
// its exit routines must still find their lists.
TEST(ThreadExitDeathTest, ThreadsEndingDuringProcessExitFindTheLists) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> running = false;
            std::thread([&running] {
                running = true;
                for (;;)
                    DoThreadExitRoutines();
            }).detach();
            while (!running)
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadLocalKey, RunningOutOfKeysIsReported) {
    std::vector<std::unique_ptr<UnixPlatform::ThreadLocalKey>> keys;
    EXPECT_THROW(
        {
            for (int i = 0; i <= PTHREAD_KEYS_MAX; ++i)
                keys.push_back(std::make_unique<UnixPlatform::ThreadLocalKey>());
        },
        UnixPlatform::TooManyThreadLocalKeys);
    ASSERT_FALSE(keys.empty());
    keys.pop_back();
    EXPECT_NO_THROW(UnixPlatform::ThreadLocalKey());
    keys.clear();
}

} // namespace
