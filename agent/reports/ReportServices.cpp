// The default report services: the agent's logs, the real clock and nothing else (the default
// control manager is the report manager's).
#include "agent/reports/ReportServices.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"

#include <string>

namespace {

ReportServices* gPluggedReportServices = nullptr;

} // namespace

void ReportServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void ReportServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

void ReportServices::VerboseMessage(std::string_view text) {
    ::VerboseMessage(text);
}

void ReportServices::PostReportError(std::string_view text) {
    ::PostReportError(text);
}

bool ReportServices::TimingOn() {
    return EMsg::GetLogDetail() >= 2000;
}

void ReportServices::ReportTimer(std::string_view stage, std::string_view microseconds) {
    EvaluationFileTime("ReportTimer", std::string(stage) + " " + std::string(microseconds) +
                                          " microseconds elapsed");
}

Instant ReportServices::Now() {
    return Instant::Now();
}

void ReportServices::SetEncryptReportContext(bool encrypted, bool desired,
                                             std::string_view failure) {
    const std::string text(failure);
    ::SetEncryptReportContext(encrypted, desired, text.c_str());
}

ReportServices& Reporting() {
    static ReportServices defaults;
    return gPluggedReportServices ? *gPluggedReportServices : defaults;
}

void SetReportServices(ReportServices* services) {
    gPluggedReportServices = services;
}
