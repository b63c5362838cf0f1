// The report services plugged in, and the report manager's helpers for their implementations:
// the content reader's view of a message and the stage timer's line.
#include "agent/reports/ReportManagerServices.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/content/MessageLocation.h"

#include "agent/control/log/EMsg.h"
#include "foundation/core/bytes/Ascii.h"

#include <string>

namespace {

ReportManagerServices* gPluggedReportServices = nullptr;

// "major/minor" of a known type in lower case; empty for one the tables do not name.
std::string TypeText(MIMEType type) {
    const char* major = type.Major().Name();
    const char* minor = type.Name();
    if (!major || !minor) return {};
    const std::string text = std::string(major) + "/" + minor;
    return Ascii::LowerCase(ConstData(text));
}

} // namespace

MessageContentKind ReadMessageContentKind(MessageLocation& location) {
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

void WriteReportTimerLine(std::string_view stage, std::string_view microseconds) {
    EvaluationFileTime("ReportTimer", std::string(stage) + " " + std::string(microseconds) +
                                          " microseconds elapsed");
}

ReportManagerServices& Reporting() {
    if (gPluggedReportServices == nullptr) throw MissingReportManagerServices();
    return *gPluggedReportServices;
}

bool ReportManagerServicesInstalled() {
    return gPluggedReportServices != nullptr;
}

void SetReportManagerServices(ReportManagerServices* services) {
    gPluggedReportServices = services;
}
