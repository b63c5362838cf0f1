// The per-thread current context and interrupter. They are thread_local pointers with constant
// initialisation, so they are usable from any static initialiser, and own nothing, so nothing
// is to be freed when a thread ends.
#include "relevance/engine/registry/InspectorContextMaintainer.h"

#include "relevance/engine/contexts/InspectorYieldContext.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"

namespace {

thread_local const InspectorContext* currentContext = nullptr;
thread_local const InspectorInterrupter* currentInterrupter = nullptr;

DoNotInterrupt& TheDoNotInterrupt() {
    static DoNotInterrupt instance;
    return instance;
}

} // namespace

InspectorContextMaintainer::InspectorContextMaintainer(const InspectorContext* context)
    : previousContext(currentContext), previousInterrupter(currentInterrupter) {
    currentContext = context;
    if (context != previousContext) currentInterrupter = nullptr;
}

InspectorContextMaintainer::~InspectorContextMaintainer() {
    if (currentContext != previousContext) currentContext = previousContext;
    if (currentInterrupter != previousInterrupter) currentInterrupter = previousInterrupter;
}

const InspectorContext* InspectorContextMaintainer::Current() {
    return currentContext;
}

const InspectorInterrupter& InspectorContextMaintainer::CurrentInterrupter() {
    if (currentInterrupter == nullptr) {
        const auto* interrupter = dynamic_cast<const InspectorInterrupter*>(currentContext);
        currentInterrupter = interrupter != nullptr ? interrupter : &TheDoNotInterrupt();
    }
    return *currentInterrupter;
}

InspectorInterrupter& InspectorContextMaintainer::NoInterruptions() {
    return TheDoNotInterrupt();
}

const InspectorContext* Get_Generic_Inspector_Context() {
    return currentContext;
}

void Check_For_Inspector_Interruption() {
    const InspectorInterrupter& interrupter = InspectorContextMaintainer::CurrentInterrupter();
    if (!interrupter.TooSoon()) interrupter.ThrowInterruptingEvent();
}

namespace {

// Calls the current yield context's operation when there is one.
void CallYieldOperation(void (*InspectorYieldContext::*operation)(const InspectorContext*)) {
    const InspectorContext* context = Get_Generic_Inspector_Context();
    const auto* yield = dynamic_cast<const InspectorYieldContext*>(context);
    if (yield != nullptr && yield->*operation != nullptr) (yield->*operation)(context);
}

} // namespace

void YieldTimeSlice() {
    CallYieldOperation(&InspectorYieldContext::YieldTimeSlice);
}

void Trickle() {
    CallYieldOperation(&InspectorYieldContext::Trickle);
}

void Clear_Inspector_Caches(const InspectorContext* context, bool all) {
    const InspectorContextMaintainer installed(context);
    ClearInspectorCaches(all);
}
