// The process-wide lists of routines that each ending thread runs: plain exit routines
// (AtThreadExit) and thread-local disposers (CallThreadLocalDisposerAtThreadExit). Every thread the
// system starts calls DoThreadExitRoutines as its last step; the main thread does not. The first
// exit routine is always DisposeThreadLocals, so an ending thread clears (or deletes) its values
// in every thread-local pointer.
#pragma once

#include "foundation/core/threads/Callable.h"

// Appends `routine` to the exit-routine list. Entries are never removed.
void AtThreadExit(void (*routine)());
// Calls every exit routine, in registration order, on the calling thread.
void DoThreadExitRoutines();

// Appends `disposer` to the disposer list; it stays there until RemoveThreadLocalDisposer.
void CallThreadLocalDisposerAtThreadExit(Callable<void (*)()>* disposer);
// Takes `disposer` off the list, waiting for a thread that is calling it to finish. An object
// that registered itself calls this before it is destroyed.
void RemoveThreadLocalDisposer(Callable<void (*)()>* disposer);
// Calls every registered disposer, in registration order, on the calling thread.
void DisposeThreadLocals();
