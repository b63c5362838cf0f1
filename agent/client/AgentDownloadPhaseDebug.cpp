// The download phase's lines in the debug log, in a file of their own: the debug log's function
// names are also stop-reason names, which the rest of the download phase's services see.
#include "agent/client/AgentDownloadPhaseServices.h"

#include "agent/control/log/EMsg.h"

void AgentDownloadPhaseServices::DebugMessage(std::uint64_t actionId, std::string_view text) {
    ActionDebugMessage(actionId, text);
}
