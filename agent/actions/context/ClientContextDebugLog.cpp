// The client evaluation context's debug-log entries. Apart from the other operations: the debug
// log's function names are also stop-reason names.
#include "agent/actions/context/ClientEvaluationContext.h"

#include "agent/control/log/EMsg.h"

void ClientEvaluationContext::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

void ClientEvaluationContext::DownloadSuccess(std::string_view name, std::string_view url) {
    ::DownloadSuccess(name, url);
}

void ClientEvaluationContext::DownloadError(std::string_view name, std::string_view url) {
    ::DownloadError(name, url);
}

void ClientEvaluationContext::ActionError(std::string_view text) {
    ::ActionError(text);
}
