// The default report services: the agent's logs, the real clock, the content reader and the
// action analyses; nothing else (the default control manager is the report manager's).
#include "agent/reports/ReportManagerServices.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/content/MessageLocation.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/reports/analyses/ActionAnalyses.h"
#include "foundation/core/bytes/Ascii.h"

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

namespace {

// "major/minor" of a known type in lower case; empty for one the tables do not name.
std::string TypeText(MIMEType type) {
    const char* major = type.Major().Name();
    const char* minor = type.Name();
    if (!major || !minor) return {};
    const std::string text = std::string(major) + "/" + minor;
    return Ascii::LowerCase(ConstData(text));
}

} // namespace

MessageContentKind ReportManagerServices::ReadContentKind(MessageLocation& location) {
    ActionContent content;
    const ActionContentFiller filler(content, location.File(), location.Start(),
                                     std::uint64_t{location.Start()} + location.Length());
    MessageContentKind kind;
    kind.foundNewStyleAnalysis = filler.FoundNewStyleAnalysis();
    kind.foundAnalysisTemplate = filler.FoundAnalysisTemplate();
    kind.topType = TypeText(content.topType);
    kind.itemCount = static_cast<std::uint32_t>(content.Count());
    if (content.Count() > 0) kind.firstItemType = TypeText(content[0].type);
    return kind;
}

ReportManagerServices& Reporting() {
    static ReportManagerServices defaults;
    return gPluggedReportServices ? *gPluggedReportServices : defaults;
}

bool ReportManagerServicesInstalled() {
    return gPluggedReportServices != nullptr;
}

void SetReportManagerServices(ReportManagerServices* services) {
    gPluggedReportServices = services;
}
