// PortableThread: thread start-up with a detached attribute and a minimum stack, the two thread
// entries, and LaunchThread. The abandon wait polls every 100 ms: owner and thread share only
// the object's flags.
#include "foundation/threads/PortableThread.h"

#include "foundation/core/threads/ThreadExit.h"
#include "foundation/threads/ThreadPoolError.h"
#include "foundation/threads/WakeSignal.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// What the thread is given: its function, the argument and its object.
struct ThreadStartRecord {
    PortableThread::ThreadFunction function;
    void* argument;
    PortableThread* thread;
};

// LaunchThread's function and argument, freed by the thread.
struct LaunchRecord {
    PortableThread::ThreadFunction function;
    void* argument;
};

const unsigned sMinimumStackSize = PortableThread::MinimumStackSize();

// Destroys a thread attribute object whose initialisation succeeded.
class PthreadAttrInit {
public:
    PthreadAttrInit() : fResult(pthread_attr_init(&fAttributes)) {}
    ~PthreadAttrInit() {
        if (fResult == 0) pthread_attr_destroy(&fAttributes);
    }
    PthreadAttrInit(const PthreadAttrInit&) = delete;
    PthreadAttrInit& operator=(const PthreadAttrInit&) = delete;
    int Result() const { return fResult; }
    pthread_attr_t* Get() { return &fAttributes; }

private:
    pthread_attr_t fAttributes;
    int fResult;
};

bool Reported(const char* format, int code) {
    std::fprintf(stderr, format, code);
    return false;
}

void LaunchThreadHelper(void* argument) {
    auto* record = static_cast<LaunchRecord*>(argument);
    record->function(record->argument);
    delete record;
}

} // namespace

PortableThread::PortableThread(ThreadFunction function, void* argument, bool runToCompletion)
    : fFunction(function), fArgument(argument), fRunToCompletion(runToCompletion) {}

bool PortableThread::RunPortableThread(ThreadFunction function, void* argument) {
    if (function == nullptr) return false;
    auto* thread = new PortableThread(function, argument, true);
    if (thread->Start()) return true;
    delete thread;
    return false;
}

PortableThread* PortableThread::CreatePortableThread(ThreadFunction function, void* argument) {
    PortableThread* thread = CreatePortableThreadSuspended(function, argument);
    if (thread == nullptr || thread->Start()) return thread;
    delete thread;
    return nullptr;
}

PortableThread* PortableThread::CreatePortableThreadSuspended(ThreadFunction function,
                                                              void* argument) {
    if (function == nullptr) return nullptr;
    return new PortableThread(function, argument, false);
}

bool PortableThread::Start() {
    if (!fNotYetStarted.exchange(false)) return true;
    PthreadAttrInit attributes;
    if (attributes.Result() != 0)
        return Reported("Unable to pthread_attr_init (%d)\n", attributes.Result());
    int result = pthread_attr_setdetachstate(attributes.Get(), PTHREAD_CREATE_DETACHED);
    if (result != 0) return Reported("Unable to pthread_attr_setdetachstate (%d)\n", result);
    std::size_t stackSize = 0;
    result = pthread_attr_getstacksize(attributes.Get(), &stackSize);
    if (result != 0) return Reported("Unable to pthread_attr_getstacksize (%d)\n", result);
    if (stackSize < sMinimumStackSize) {
        result = pthread_attr_setstacksize(attributes.Get(), sMinimumStackSize);
        if (result != 0) return Reported("Unable to pthread_attr_setstacksize (%d)\n", result);
    }
    auto* record = new ThreadStartRecord{fFunction, fArgument, this};
    // A run-to-completion thread may free this object as soon as it exists: nothing of it is
    // read after pthread_create then. A wait-for-abandon object may be abandoned by the thread
    // itself while Start still runs; the thread frees it only once Start has let it go.
    const bool runToCompletion = fRunToCompletion;
    pthread_t id{};
    result = pthread_create(&id, attributes.Get(),
                            runToCompletion ? &WaitForCompletion_c : &WaitForAbandon_c, record);
    if (result != 0) {
        delete record;
        return Reported("Unable to pthread_create (%d)\n", result);
    }
    if (!runToCompletion) {
        fThreadId = id;
        fStartReturned = true;
    }
    return true;
}

void PortableThread::Complete() {
    fComplete = true;
    if (WakeSignal* signal = fCompletionSignal.load()) signal->Raise();
}

void PortableThread::RaiseOnCompletion(WakeSignal& signal) {
    fCompletionSignal = &signal;
    // The thread may have completed before it could see the signal: it is raised at most twice.
    if (IsComplete()) signal.Raise();
}

void PortableThread::Abandon() {
    fAbandoned = true;
}

void* PortableThread::WaitForCompletion(void* record) {
    return WaitForCompletion_c(record);
}

void* PortableThread::WaitForAbandon(void* record) {
    return WaitForAbandon_c(record);
}

unsigned PortableThread::MinimumStackSize() {
    return 0x80000;
}

extern "C" void* WaitForCompletion_c(void* argument) {
    auto* record = static_cast<ThreadStartRecord*>(argument);
    if (record == nullptr) return nullptr;
    if (record->thread == nullptr) {
        delete record;
        return nullptr;
    }
    record->function(record->argument);
    delete record->thread;
    delete record;
    DoThreadExitRoutines();
    return nullptr;
}

extern "C" void* WaitForAbandon_c(void* argument) {
    auto* record = static_cast<ThreadStartRecord*>(argument);
    if (record == nullptr) return nullptr;
    if (record->thread == nullptr) {
        delete record;
        return nullptr;
    }
    record->function(record->argument);
    record->thread->Complete();
    while (!record->thread->IsAbandoned() || !record->thread->StartReturned())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delete record->thread;
    delete record;
    DoThreadExitRoutines();
    return nullptr;
}

void LaunchThread(PortableThread::ThreadFunction function, void* argument) {
    auto* record = new LaunchRecord{function, argument};
    if (PortableThread::RunPortableThread(&LaunchThreadHelper, record)) return;
    delete record;
    throw ThreadPoolError();
}
