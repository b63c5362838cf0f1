// PortableThread and LaunchThread: starting once, the null function, the stack size, and who
// frees the object (run under AddressSanitizer, which reports a leak or a use after free), plus
// PthreadError.
#include "foundation/threads/PortableThread.h"
#include "foundation/threads/PthreadError.h"
#include "foundation/threads/WakeSignal.h"

#include "foundation/core/threads/ThreadLocalPtr.h"

#include "foundation/threads/tests/ThreadsGone.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fulfils its promise when deleted: the thread's exit routines delete it, after the thread has
// freed its PortableThread.
struct ExitSignal {
    std::promise<void>* ended;
    ~ExitSignal() { ended->set_value(); }
};
ThreadLocalPtr<ExitSignal, DisposeByDeleting> tExitSignal;

// The context of one thread function: a gate it waits at, a count of its runs, the stack size
// it saw, and the promise fulfilled when the thread has ended.
struct Context {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> runs{0};
    std::atomic<std::size_t> stackSize{0};
    std::promise<void> ended;
};

void Body(void* argument) {
    auto* context = static_cast<Context*>(argument);
    ++context->runs;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        std::size_t size = 0;
        pthread_attr_getstacksize(&attributes, &size);
        context->stackSize = size;
        pthread_attr_destroy(&attributes);
    }
    tExitSignal = new ExitSignal{&context->ended};
    context->opened.wait();
}

bool Ends(Context& context) {
    return context.ended.get_future().wait_for(std::chrono::seconds(10)) ==
           std::future_status::ready;
}

TEST(PortableThread, AbandonedBeforeItsFunctionReturnsItFreesItselfAfterwards) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    PortableThread* thread = PortableThread::CreatePortableThread(&Body, &context);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->IsComplete());
    thread->Abandon(); // from here on the object is the thread's
    context.gate.set_value();
    EXPECT_TRUE(Ends(context));
    EXPECT_EQ(context.runs, 1);
}

TEST(PortableThread, CompletesThenWaitsForTheOwner) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    PortableThread* thread = PortableThread::CreatePortableThread(&Body, &context);
    ASSERT_NE(thread, nullptr);
    context.gate.set_value();
    while (!thread->IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto ended = context.ended.get_future();
    EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    thread->Abandon();
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(PortableThread, RaisesItsOwnersSignalWhenItsFunctionHasReturned) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    PortableThread* thread = PortableThread::CreatePortableThread(&Body, &context);
    ASSERT_NE(thread, nullptr);
    WakeSignal wake;
    thread->RaiseOnCompletion(wake);
    EXPECT_FALSE(wake.IsRaised());
    context.gate.set_value();
    // An hour: only the completion can end it within the test's time.
    EXPECT_TRUE(wake.WaitFor(3600000));
    EXPECT_TRUE(thread->IsComplete());
    thread->Abandon();
    EXPECT_TRUE(Ends(context));
}

TEST(PortableThread, ASignalGivenAfterTheCompletionIsRaisedAtOnce) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    PortableThread* thread = PortableThread::CreatePortableThread(&Body, &context);
    ASSERT_NE(thread, nullptr);
    context.gate.set_value();
    while (!thread->IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WakeSignal wake;
    thread->RaiseOnCompletion(wake);
    EXPECT_TRUE(wake.IsRaised());
    thread->Abandon();
    EXPECT_TRUE(Ends(context));
}

// The thread's function gives its own object up at once, as an owner that the thread itself
// tells to let go does, while the creator may still be inside Start.
void AbandonOwnThread(void* argument) {
    static_cast<std::atomic<PortableThread*>*>(argument)->load()->Abandon();
}

TEST(PortableThread, AThreadAbandonedWhileItsStartRunsOutlivesTheStart) {
    // On one processor the new thread often runs to its end before the creator returns from
    // the system call that made it.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::vector<std::atomic<PortableThread*>> selves(200);
    const Testing::ThreadsGone threadsGone;
    for (std::atomic<PortableThread*>& self : selves) {
        PortableThread* thread =
            PortableThread::CreatePortableThreadSuspended(&AbandonOwnThread, &self);
        ASSERT_NE(thread, nullptr);
        self = thread;
        EXPECT_TRUE(thread->Start());
    }
    sched_setaffinity(0, sizeof before, &before);
}

TEST(PortableThread, StartsOnceWithAtLeastTheMinimumStack) {
    const Testing::ThreadsGone threadsGone;
    EXPECT_EQ(PortableThread::MinimumStackSize(), 524288u);
    Context context;
    PortableThread* thread = PortableThread::CreatePortableThreadSuspended(&Body, &context);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->Start());
    EXPECT_TRUE(thread->Start());
    context.gate.set_value();
    while (!thread->IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(context.runs, 1);
    EXPECT_GE(context.stackSize, 524288u);
    thread->Abandon();
    EXPECT_TRUE(Ends(context));
}

TEST(PortableThread, ANullFunctionStartsNothing) {
    const Testing::ThreadsGone threadsGone;
    EXPECT_EQ(PortableThread::CreatePortableThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(PortableThread::CreatePortableThreadSuspended(nullptr, nullptr), nullptr);
    EXPECT_FALSE(PortableThread::RunPortableThread(nullptr, nullptr));
}

TEST(PortableThread, RunToCompletionFreesItself) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    context.gate.set_value();
    ASSERT_TRUE(PortableThread::RunPortableThread(&Body, &context));
    EXPECT_TRUE(Ends(context));
    EXPECT_EQ(context.runs, 1);
}

TEST(PortableThread, TheEntriesIgnoreAMissingRecord) {
    const Testing::ThreadsGone threadsGone;
    EXPECT_EQ(PortableThread::WaitForCompletion(nullptr), nullptr);
    EXPECT_EQ(PortableThread::WaitForAbandon(nullptr), nullptr);
}

TEST(LaunchThread, RunsTheFunctionAndFreesItsRecord) {
    const Testing::ThreadsGone threadsGone;
    Context context;
    context.gate.set_value();
    LaunchThread(&Body, &context);
    EXPECT_TRUE(Ends(context));
    EXPECT_EQ(context.runs, 1);
}

TEST(PthreadError, CarriesTheSystemTextOfTheCode) {
    const Testing::ThreadsGone threadsGone;
    const std::string message = PthreadError(EAGAIN).what();
    EXPECT_NE(message.find("(11)"), std::string::npos) << message;
    EXPECT_NO_THROW(ThrowPthreadError(0));
    EXPECT_THROW(ThrowPthreadError(EDEADLK), PthreadError);
}

} // namespace
