// The service loop's debug-log lines on the agent's debug log.
#include "agent/client/LoopDebugLog.h"

#include "agent/control/log/EMsg.h"

void LoopDebugMessage(std::string_view text) {
    DebugMessage(text);
}
void LoopUnexpectedError() {
    UnexpectedError();
}
void LoopActionDebugMessage(std::uint64_t actionId, std::string_view text) {
    ActionDebugMessage(actionId, text);
}
void LoopFailedToLoadActionSite() {
    FailedToLoadActionSite();
}
void LoopSetLogDetail(OptionValues& values) {
    EMsg::SetLogDetail(values);
}
