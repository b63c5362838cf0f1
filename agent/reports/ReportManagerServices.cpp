// The default report services: the agent's logs, the real clock and nothing else (the default
// control manager is the report manager's).
#include "agent/reports/ReportManagerServices.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/reports/analyses/ActionAnalyses.h"

#include <string>

namespace {

ReportManagerServices* gPluggedReportServices = nullptr;

} // namespace

void ReportManagerServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void ReportManagerServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

void ReportManagerServices::VerboseMessage(std::string_view text) {
    ::VerboseMessage(text);
}

void ReportManagerServices::PostReportError(std::string_view text) {
    ::PostReportError(text);
}

bool ReportManagerServices::TimingOn() {
    return EMsg::GetLogDetail() >= 2000;
}

void ReportManagerServices::ReportTimer(std::string_view stage, std::string_view microseconds) {
    EvaluationFileTime("ReportTimer", std::string(stage) + " " + std::string(microseconds) +
                                          " microseconds elapsed");
}

void ReportManagerServices::ResampleActionAnalysis(bool force) {
    ::ResampleActionAnalysis(force);
}

Instant ReportManagerServices::Now() {
    return Instant::Now();
}

void ReportManagerServices::SetEncryptReportContext(bool encrypted, bool desired,
                                                    std::string_view failure) {
    const std::string text(failure);
    ::SetEncryptReportContext(encrypted, desired, text.c_str());
}

MessageContentKind ReportManagerServices::ReadContentKind(MessageLocation&) {
    throw ContentKindUnreadable();
}

ReportManagerServices& Reporting() {
    static ReportManagerServices defaults;
    return gPluggedReportServices ? *gPluggedReportServices : defaults;
}

void SetReportManagerServices(ReportManagerServices* services) {
    gPluggedReportServices = services;
}
