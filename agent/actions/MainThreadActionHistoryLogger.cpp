// The action history's lines as agent log entries.
#include "agent/actions/MainThreadActionHistoryLogger.h"

#include "agent/control/log/AgentLog.h"

void MainThreadActionHistoryLogger::Log(std::string_view line) {
    ::Log::MakeEntry(line);
}
