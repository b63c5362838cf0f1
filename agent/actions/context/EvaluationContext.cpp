// EvaluationContext: the last-error record that every implementation shares, and the failure
// lines that go with it.
#include "agent/actions/context/EvaluationContext.h"

#include "agent/control/log/AgentLog.h"

namespace {

constexpr std::string_view cSubstitutionFailureMessage = "Invalid Relevance Clause";

} // namespace

void EvaluationContext::LogEchoFailure(std::string_view message, std::string_view text,
                                       std::uint32_t adviceIndex, std::uint32_t commandType,
                                       int loggingState) {
    lastErrorMessage.assign(message);
    hasError = true;
    substitutionFailure = false;
    if (Log* log = GetLog())
        log->BaseLogEchoFailure(message, text, adviceIndex, static_cast<int>(commandType),
                                loggingState);
}

void EvaluationContext::LogEchoSubstitutionFailure(std::string_view text, std::uint32_t adviceIndex,
                                                   std::uint32_t commandType, int loggingState) {
    lastErrorMessage.assign(cSubstitutionFailureMessage);
    hasError = true;
    substitutionFailure = true;
    if (Log* log = GetLog())
        log->BaseLogEchoSubstitutionFailure(text, adviceIndex, static_cast<int>(commandType),
                                            loggingState);
}

const std::string& EvaluationContext::GetLastErrorMessage() {
    hasError = false;
    return lastErrorMessage;
}
