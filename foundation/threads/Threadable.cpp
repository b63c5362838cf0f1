// Threadable and ThreadableRef: the start of a detached thread with the minimum stack, the
// thread's body that runs Main and gives up its reference, and the counted references.
#include "foundation/threads/Threadable.h"

#include "foundation/core/threads/ThreadExit.h"

namespace {

// Destroys a thread attribute object when it goes.
class ThreadAttributes {
public:
    ThreadAttributes() : ready_(pthread_attr_init(&attributes_) == 0) {}
    ~ThreadAttributes() {
        if (ready_) pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    bool Ready() const { return ready_; }
    pthread_attr_t* Get() { return &attributes_; }

private:
    pthread_attr_t attributes_;
    bool ready_;
};

} // namespace

std::size_t Threadable::StackSizeFor(std::size_t platformDefault) {
    return platformDefault < minimumStackSize ? minimumStackSize : platformDefault;
}

void Threadable::Failed() {
    UnhandledException();
    ThreadFinished();
}

void Threadable::Run() {
    if (started_) return;
    started_ = true;
    ThreadAttributes attributes;
    if (!attributes.Ready()) return Failed();
    std::size_t stackSize = 0;
    if (pthread_attr_setdetachstate(attributes.Get(), PTHREAD_CREATE_DETACHED) != 0 ||
        pthread_attr_getstacksize(attributes.Get(), &stackSize) != 0)
        return Failed();
    if (stackSize != StackSizeFor(stackSize) &&
        pthread_attr_setstacksize(attributes.Get(), StackSizeFor(stackSize)) != 0)
        return Failed();
    auto* reference = new ThreadableRef(this);
    if (pthread_create(&thread_, attributes.Get(), WindowsThreadFunc, reference) != 0) {
        delete reference;
        Failed();
    }
}

std::uint32_t Threadable::AddReference() {
    std::lock_guard<std::mutex> hold(lock_);
    return ++references_;
}

std::uint32_t Threadable::RemoveReference() {
    std::lock_guard<std::mutex> hold(lock_);
    if (references_ > 0) --references_;
    // Under the lock: a waiter may destroy the object as soon as it holds the lock again.
    released_.notify_all();
    return references_;
}

void Threadable::AwaitReferencesAtMost(std::uint32_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    released_.wait(hold, [&] { return references_ <= count; });
}

std::uint32_t Threadable::References() {
    std::lock_guard<std::mutex> hold(lock_);
    return references_;
}

ThreadableRef::ThreadableRef(Threadable* threadable) : threadable_(threadable) {
    if (threadable_) threadable_->AddReference();
}

ThreadableRef::ThreadableRef(const ThreadableRef& other) : ThreadableRef(other.threadable_) {}

ThreadableRef& ThreadableRef::operator=(const ThreadableRef& other) {
    if (other.threadable_ == threadable_) return *this;
    if (other.threadable_) other.threadable_->AddReference();
    Release();
    threadable_ = other.threadable_;
    return *this;
}

ThreadableRef::~ThreadableRef() {
    Release();
}

void ThreadableRef::Release() noexcept {
    if (!threadable_) return;
    try {
        if (threadable_->RemoveReference() == 0) delete threadable_;
    } catch (...) {
    }
    threadable_ = nullptr;
}

void ThreadableRef::Main() {
    if (threadable_) threadable_->Main();
}

void ThreadableRef::Run() {
    if (threadable_) threadable_->Run();
}

void ThreadableRef::ThreadFinished() {
    if (threadable_) threadable_->ThreadFinished();
}

void ThreadableRef::UnhandledException() {
    if (threadable_) threadable_->UnhandledException();
}

bool ThreadableRef::GetFinished() const {
    return !threadable_ || threadable_->GetFinished();
}

bool ThreadableRef::GetTimeoutAbort() const {
    return !threadable_ || threadable_->GetTimeoutAbort();
}

bool ThreadableRef::GetUnhandledException() const {
    return threadable_ && threadable_->GetUnhandledException();
}

extern "C" void* WindowsThreadFunc(void* argument) {
    auto* reference = static_cast<ThreadableRef*>(argument);
    try {
        reference->Main();
    } catch (...) {
        reference->UnhandledException();
    }
    reference->ThreadFinished();
    delete reference;
    DoThreadExitRoutines();
    return nullptr;
}
