/*
 * Forwards each line to the agent or debug log; the leading :: picks the global function, as the
 * bare name would call the wrapper itself without end.
 */
#include "agent/control/evaluation/EvaluationLogLines.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"

namespace EvaluationLogLines {

void Entry(std::string_view text) {
    Log::MakeEntry(text);
}
void Debug(std::string_view text) {
    ::DebugMessage(text);
}
void Verbose(std::string_view text) {
    ::VerboseMessage(text);
}
void Pausing() {
    ::Pausing();
}
void Resuming() {
    ::Resuming();
}

} // namespace EvaluationLogLines
