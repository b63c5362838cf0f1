// The debug-log lines of the downloads-available question, apart from the control manager,
// whose stop reasons share names with the debug log's functions.
#include "agent/actions/relayqueries/DownloadsAvailableLog.h"

#include "agent/control/log/EMsg.h"

void AvailabilityDownloadDebug(std::string_view message, std::uint64_t actionId) {
    DownloadDebug(message, actionId);
}

void AvailabilityActionDebug(std::uint64_t actionId, std::string_view message) {
    ActionDebugMessage(actionId, message);
}
