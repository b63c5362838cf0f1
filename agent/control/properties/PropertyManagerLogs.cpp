// The property manager's default log sinks: the agent log and the debug log. Kept apart because
// the debug log's message functions share their names with exception classes.
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/properties/PropertyManager.h"

void PropertyManagerServices::AgentLog(std::string_view text) {
    Log::MakeEntry(text);
}

std::uint32_t PropertyManagerServices::DebugLogDetail() {
    return EMsg::GetLogDetail();
}

void PropertyManagerServices::DebugLog(std::string_view text) {
    DebugMessage(text);
}
