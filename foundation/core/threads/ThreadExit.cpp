// The exit-routine and disposer lists. Both are created on first use (static initialisation at
// the latest) and never freed, so that a detached thread that ends while the process exits
// still finds them; each has its own mutex: registrations normally
// happen before other threads exist, but a thread-local pointer that is not static leaves the
// disposer list when it is destroyed, which may happen while other threads are ending.
#include "foundation/core/threads/ThreadExit.h"

#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/core/threads/Mutex.h"

#include <cstddef>

namespace {

using ExitRoutine = void (*)();
using Disposer = Callable<void (*)()>;

struct ExitRoutineList {
    ExitRoutineList() { entries.Emplace(&DisposeThreadLocals); }
    Mutex mutex;
    ExtensibleArray<ExitRoutine, 5> entries;
};

// Removed disposers leave a null entry, so that a walk by index in progress on the same thread
// (a disposer that deletes an object owning another thread-local pointer) stays in step.
struct DisposerList {
    Mutex mutex;
    ExtensibleArray<Disposer*, 5> entries;
};

ExitRoutineList& ExitRoutines() {
    static ExitRoutineList& list = *new ExitRoutineList;
    return list;
}

DisposerList& ThreadLocalDisposers() {
    static DisposerList& list = *new DisposerList;
    return list;
}

// Both lists exist before main(), so that none is first built while threads run.
[[maybe_unused]] const bool listsCreated = (ExitRoutines(), ThreadLocalDisposers(), true);

} // namespace

void AtThreadExit(void (*routine)()) {
    ExitRoutineList& list = ExitRoutines();
    AutoMutexAquisition lock(list.mutex);
    list.entries.Emplace(routine);
}

void DoThreadExitRoutines() {
    ExitRoutineList& list = ExitRoutines();
    // Each routine runs without the lock held; elements never move, so reading by index is safe.
    for (std::size_t i = 0;; ++i) {
        ExitRoutine routine = nullptr;
        {
            AutoMutexAquisition lock(list.mutex);
            if (i >= list.entries.Count()) return;
            routine = list.entries[i];
        }
        routine();
    }
}

void CallThreadLocalDisposerAtThreadExit(Callable<void (*)()>* disposer) {
    DisposerList& list = ThreadLocalDisposers();
    AutoMutexAquisition lock(list.mutex);
    list.entries.Emplace(disposer);
}

void RemoveThreadLocalDisposer(Callable<void (*)()>* disposer) {
    DisposerList& list = ThreadLocalDisposers();
    AutoMutexAquisition lock(list.mutex);
    auto& entries = list.entries;
    for (std::size_t i = 0; i < entries.Count(); ++i)
        if (entries[i] == disposer) entries[i] = nullptr;
    while (entries.Count() != 0 && entries[entries.Count() - 1] == nullptr)
        entries.Release(std::size_t{1});
}

void DisposeThreadLocals() {
    DisposerList& list = ThreadLocalDisposers();
    // The lock is held across the calls, so a disposer is never destroyed while it runs.
    AutoMutexAquisition lock(list.mutex);
    for (std::size_t i = 0; i < list.entries.Count(); ++i)
        if (Disposer* disposer = list.entries[i]) (*disposer)();
}
