// The per-thread current inspector context and interrupter, which inspectors find their host
// through, and the scope object that installs them around every call that may run inspectors.
//
// Both are plain per-thread pointers, null in a new thread, that own nothing. A maintainer saves
// them, installs its context, and writes the saved values back when its scope is left, normally
// or by an exception; maintainers nest. The current interrupter is derived from the current
// context on first use (a cross-cast, or DoNotInterrupt when the context is none), and dropped
// whenever a different context is installed.
#pragma once

#include "relevance/engine/registry/InspectorContext.h"

// The interrupter of contexts that cannot stop evaluations: it is always too soon.
// optional: since it is always too soon, there is never an interruption to throw.
class DoNotInterrupt final : public InspectorInterrupter {
public:
    bool TooSoon() const override { return true; }
    void ThrowInterruptingEvent() const override {}
};

class InspectorContextMaintainer {
public:
    explicit InspectorContextMaintainer(const InspectorContext* context);
    ~InspectorContextMaintainer();
    InspectorContextMaintainer(const InspectorContextMaintainer&) = delete;
    InspectorContextMaintainer& operator=(const InspectorContextMaintainer&) = delete;

    // The calling thread's current context; null when none is installed.
    static const InspectorContext* Current();
    // The calling thread's interrupter: the current context when it is an interrupter, else the
    // DoNotInterrupt instance.
    static const InspectorInterrupter& CurrentInterrupter();
    // The DoNotInterrupt instance.
    static InspectorInterrupter& NoInterruptions();

private:
    const InspectorContext* previousContext;
    const InspectorInterrupter* previousInterrupter;
};

// The calling thread's current inspector context (may be null).
const InspectorContext* Get_Generic_Inspector_Context();
// Called by inspectors inside long loops: unless the current interrupter says it is too soon,
// lets it throw its interruption (whatever it throws passes through to the evaluation's caller).
void Check_For_Inspector_Interruption();
// Called by inspectors between units of long work: when the current context is a yield context
// whose yield (trickle) operation is filled, calls it with the context; otherwise does nothing.
void YieldTimeSlice();
void Trickle();
// Runs ClearInspectorCaches(all) with `context` installed as the current inspector context.
void Clear_Inspector_Caches(const InspectorContext* context, bool all);
