// The time-out of the agent's inspector context; see TimingPortTimer.h.
#include "agent/eval/context/TimingPortTimer.h"

#include "agent/eval/context/TarnelContext.h"
#include "agent/sites/advice/AdviceListReceiver.h"

void TimingInspectorInterrupterPortSetTimer(TimeInterval timeout) {
    auto* context = dynamic_cast<TarnelContext*>(AdviceListReceiver::context);
    if (context == nullptr) throw NoAgentInspectorContext();
    context->TimingPort().SetTimeout(timeout);
}
