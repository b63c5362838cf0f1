// Starting, joining and polling threads of the agent.
#include "agent/settings/process/UnixThread.h"

#include "foundation/core/threads/ThreadExit.h"

namespace UnixPlatform {
namespace {

void ThrowOnFailure(int result) {
    if (result != 0) throw ThreadError(result);
}

// The attributes of a new thread, destroyed with the object.
class ThreadAttributes {
public:
    ThreadAttributes() { ThrowOnFailure(pthread_attr_init(&attributes_)); }
    ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    pthread_attr_t* Get() { return &attributes_; }

private:
    pthread_attr_t attributes_;
};

// The thread's own share of its data travels in a heap copy of the pointer, so that the data
// outlives the thread even when every Thread value is dropped first.
void* ThreadFunction(void* argument) noexcept {
    const SharingPtr<ThreadData> data(std::move(*static_cast<SharingPtr<ThreadData>*>(argument)));
    delete static_cast<SharingPtr<ThreadData>*>(argument);
    (*data->callable)();
    DoThreadExitRoutines();
    *data->finished.Acquire() = true;
    return nullptr;
}

} // namespace

Thread CreateThread(Callable<void (*)()>& callable) {
    ThreadAttributes attributes;
    std::size_t stack = 0;
    ThrowOnFailure(pthread_attr_getstacksize(attributes.Get(), &stack));
    if (stack < cMinimumThreadStack)
        ThrowOnFailure(pthread_attr_setstacksize(attributes.Get(), cMinimumThreadStack));
    SharingPtr<ThreadData> data(new ThreadData(callable));
    auto* threadShare = new SharingPtr<ThreadData>(data);
    pthread_t id{};
    const int created = pthread_create(&id, attributes.Get(), ThreadFunction, threadShare);
    if (created != 0) {
        delete threadShare;
        throw ThreadError(created);
    }
    return Thread(id, std::move(data));
}

void JoinThread(Thread thread) {
    if (thread.IsEmpty()) return;
    ThrowOnFailure(pthread_join(thread.PThread(), nullptr));
}

bool TryJoinThread(Thread thread) {
    if (thread.IsEmpty()) return true;
    if (!thread.IsFinished()) return false;
    ThrowOnFailure(pthread_join(thread.PThread(), nullptr));
    return true;
}

pthread_t CurrentThreadIdentifier() {
    return pthread_self();
}

} // namespace UnixPlatform
