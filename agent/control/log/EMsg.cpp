// The debug log's state, its line writer and its named messages.
#include "agent/control/log/EMsg.h"

#include "agent/control/log/LocalText.h"
#include "agent/control/log/LogLine.h"
#include "agent/control/log/LogRotation.h"
#include "agent/control/options/OptionIds.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "foundation/text/timetext/TimeToText.h"

#include <exception>
#include <initializer_list>

namespace {

std::uint32_t logDetail = 0;
std::uint32_t logSize = 536870912;
FileLocation logFile;

std::string Text(std::string_view text) {
    return std::string(text);
}

std::string OrNone(std::string_view text, const char* none) {
    return text.empty() ? none : Text(text);
}

std::string PathOf(const FileLocation& location) {
    return location.IsEmpty() ? std::string() : std::string(location.LibPath().begin());
}

std::string NameOf(const FileLocation& location) {
    const std::string path = PathOf(location);
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

void EMsg::SetLogDetail(OptionValues& values) {
    RequireMainThread();
    logDetail = values.GetOptionValueNumeric(OptionIds::cEMsgDetail);
    if (logDetail == 0) return;
    logSize = values.GetOptionValueNumeric(OptionIds::cEMsgMaxSize);
    FileLocation configured = values.GetOptionValueFileLocation(OptionIds::cEMsgFile);
    if (PathOf(configured) != PathOf(logFile)) logFile = configured;
}

std::uint32_t EMsg::GetLogDetail() {
    return logDetail;
}

std::string EMsg::GetLogFilePath() {
    return logDetail == 0 ? std::string() : PathOf(logFile);
}

bool EMsg::Enabled(std::uint32_t level) {
    return logDetail != 0 && logDetail >= level;
}

namespace EMsgLog {

// One line of the parts, a blank between each two.
void Log(std::initializer_list<std::string_view> parts, std::uint32_t level) {
    if (!EMsg::Enabled(level)) return;
    if (logFile.IsEmpty() || logSize == 0) return;
    RequireMainThread();
    try {
        const auto stamp = TimeToText(Instant::Now(), TimeZone::Local());
        std::string line(stamp.CString());
        // Each part is escaped into the line itself: a long text is copied once.
        for (const std::string_view part : parts) {
            line.append(" ");
            AppendOneLogLine(line, part);
        }
        line.append(" \n");
        WriteWithLogRotation(logFile, logSize, line);
    } catch (const std::exception&) {
        // The line is lost; the caller goes on.
    }
}

void Log(std::string_view text, std::uint32_t level) {
    Log(std::initializer_list<std::string_view>{text}, level);
}

void Log(std::string_view s1, std::string_view s2, std::uint32_t level) {
    Log({s1, s2}, level);
}

void Log(std::string_view s1, std::string_view s2, std::string_view s3, std::uint32_t level) {
    Log({s1, s2, s3}, level);
}

} // namespace EMsgLog

using EMsgLog::Log;

void GenericMessage(std::string_view s1, std::string_view s2, std::uint32_t level) {
    Log(s1, s2, level);
}

void Starting() {
    Log("Starting client version 10.0.16.61", 1);
}
void LowerThanMinimumOSLevel(std::string_view os) {
    Log("Tarnel requires a minimum of " + Text(os) + " to operate", 1);
}
void DoesntHaveRequiredPermissions() {
    Log("Tarnel needs a minimal set of access privileges to operate.", 1);
}
void SetStateRunning() {
    Log("Running", 3);
}
void StorageCreationError() {
    Log("Cannot create local working directory.", 1);
}
void MessageLoadSiteFailed(std::string_view site, std::string_view) {
    Log("MessageLoadSiteFailed", site, 2);
}
void FailedToLoadSite(std::string_view site, std::string_view) {
    Log("FailedToLoadSite", site, 2);
}
void GatheringFromSite(std::string_view site) {
    Log("GatheringFromSite", site, 9);
}
void GatherSiteFile(std::string_view text, std::string_view prefix, std::string_view fileName) {
    if (!EMsg::Enabled(9)) return;
    Log(text, Text(prefix) + Text(fileName), 9);
}
void MastheadNotRelevant(std::string_view site, std::string_view) {
    Log("MastheadNotRelevant", site, 2);
}
void FailedToLoadActionSite() {
    Log("FailedToLoadActionSite", 1);
}
void Pausing() {
    Log("Pausing", 3);
}
void Resuming() {
    Log("Resuming", 3);
}
void UnexpectedEvaluationException() {
    Log("UnexpectedEvaluationException", 1);
}
void RelaySelect(std::string_view text) {
    Log("Relay Selection: ", text, 4);
}
void RelaySelect(std::string_view text, std::string_view argument) {
    Log("Relay Selection: ", text, argument, 4);
}
void RelayAuthentication(std::string_view text) {
    Log("Relay Authentication: ", text, 4);
}
void MastheadLoadFailure() {
    Log("MastheadLoadFailure", 2);
}
void MastheadIncompatible() {
    Log("MastheadIncompatible", 2);
}
void MastheadBadAssert() {
    Log("MastheadBadAssert", 2);
}
void MastheadInvalidSignature() {
    Log("MastheadInvalidSignature", 2);
}
void MastheadInvalidSignature(std::string_view text) {
    Log("MastheadInvalidSignature", text, 2);
}
void MastheadNotRelevant() {
    Log("MastheadNotRelevant", 2);
}
void DiskFullError() {
    Log("DiskFullError", 1);
}
void FilePermissionError() {
    Log("FilePermissionError", 1);
}
void FormatError() {
    Log("FormatError", 2);
}
void FileIOError() {
    Log("FileIOError", 2);
}
void UnexpectedError() {
    Log("UnexpectedError", 1);
}
void DebugL8Message(std::string_view text) {
    if (const auto converted = LocalTextToUTF8(text)) DebugMessage(*converted);
}

void DebugMessage(std::string_view text) {
    Log("DebugMessage", text, 10);
}
void DebugMessage(std::string_view text, std::string_view argument) {
    Log("DebugMessage ", text, argument, 10);
}
void DebugMessage(std::string_view text, const FileLocation& location) {
    if (!EMsg::Enabled(10)) return;
    Log("DebugMessage ", text, PathOf(location), 10);
}
void PostReportError(std::string_view text) {
    Log("PostReportError", text, 5);
}
void MissingRegistrationUrl() {
    Log("MissingRegistrationUrl", 1);
}
void ActionError(std::string_view text) {
    Log("ActionError", text, 2);
}
void ReplaceMastheadFailed() {
    Log("ReplaceMastheadFailed", 2);
}
void RegistrationFailed() {
    Log("RegistrationFailed", 5);
}
void SiteSynchronization(std::string_view a, std::string_view b) {
    Log("SiteSynchronization:", a, b, 3);
}
void DownloadSuccess(std::string_view a, std::string_view b) {
    Log("Download success:", a, b, 3);
}
void DownloadError(std::string_view a, std::string_view b) {
    Log("Download error:", a, b, 3);
}
void Unregistered() {
    Log("Running Unregistered", 5);
}
void NewCommandUsed(std::uint32_t command, std::uint32_t a1, std::uint32_t a2) {
    if (!EMsg::Enabled(10)) return;
    Log("NewCommandArrived " + std::to_string(command) + " " + std::to_string(a1) + " " +
            std::to_string(a2),
        10);
}
void NewCommandArrived(std::uint32_t command, std::uint32_t a1, std::uint32_t a2, bool used) {
    if (!EMsg::Enabled(10)) return;
    Log("NewCommandArrived " + std::to_string(command) + " " + std::to_string(a1) + " " +
            std::to_string(a2) + (used ? " (used)" : " (not used)"),
        10);
}
void ActionDebugMessage(std::uint64_t id, std::string_view message) {
    if (!EMsg::Enabled(10)) return;
    Log("ActionDebugMessage: (action:" + std::to_string(id) + ") " + Text(message), 10);
}
void NewActionSiteVersion(std::uint32_t version, std::string_view many) {
    if (!EMsg::Enabled(10)) return;
    Log(many.empty() ? "New action site version " + std::to_string(version)
                     : "New action site many version " + Text(many),
        10);
}
void VerboseMessage(std::string_view text) {
    Log("VerboseMessage", text, 1000);
}
void EvaluationFinishedSite(std::string_view site) {
    if (!site.empty()) Log("Evaluation complete for site:", site, 2000);
}
void EvaluationSuspend(std::string_view site, std::string_view file, std::uint64_t offset,
                       bool actionSite) {
    if (!EMsg::Enabled(20)) return;
    Log("Evaluation stopped, saving site and file: " + OrNone(site, "<no site>") + ", " +
            OrNone(file, "<no file>") + ", offset = " + std::to_string(offset) +
            (actionSite ? " (Action site resume point)" : ""),
        20);
}
void EvaluationResumeSkipSite(std::string_view site) {
    if (EMsg::Enabled(20))
        Log("Evaluation resuming, skipping site:", OrNone(site, "<no site>"), 20);
}
void EvaluationResumeSkipFile(std::string_view file) {
    if (EMsg::Enabled(20))
        Log("Evaluation resuming, skipping file:", OrNone(file, "<no file>"), 20);
}
void EvaluationResumeNoSite() {
    Log("Evaluation resuming, Saved site not found or changed, resuming at start of site loop", 20);
}
void EvaluationResumeNoFile() {
    Log("Evaluation resuming, Saved file not found or changed, resuming at start of file loop", 20);
}
void EvaluationResumeAtSite(std::string_view site) {
    if (EMsg::Enabled(20)) Log("Evaluation resuming at site:", OrNone(site, "<no site>"), 20);
}
void EvaluationResumeAtFile(std::string_view file) {
    if (EMsg::Enabled(20)) Log("Evaluation resuming at file:", OrNone(file, "<no file>"), 20);
}
void EvaluationResumeSiteNotMarked(std::string_view site) {
    if (EMsg::Enabled(20))
        Log("Evaluation resume postponed, site not marked for evaluation:",
            OrNone(site, "<no site>"), 20);
}
void EvaluationUnSideLinedFile(const FileLocation& location) {
    if (EMsg::Enabled(5)) Log("UnSideLined file:", NameOf(location), 5);
}
void EvaluationSideLinedFile(const FileLocation& location) {
    if (EMsg::Enabled(5)) Log("SideLined file:", NameOf(location), 5);
}
void EvaluationSuspendSkipping(std::uint32_t until, std::uint64_t now) {
    if (!EMsg::Enabled(20)) return;
    Log("Evaluation resume skipping until " + std::to_string(until) + " (now at " +
            std::to_string(now) + ")",
        20);
}
void EvaluationResumeAtOffset(std::uint64_t offset) {
    if (EMsg::Enabled(20)) Log("Evaluation resuming at", std::to_string(offset), 20);
}
void EvaluationFileTime(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty()) Log(a, b, 2000);
}
void ResetResumeState() {
    Log("Evaluation resume state reset", 20);
}
void ConnectionEvent() {
    Log("Client detected possible network connection event.", 100);
}
void DownloadDebug(std::string_view message, std::uint64_t id) {
    if (!EMsg::Enabled(500)) return;
    Log("Download debug (action " + std::to_string(id) + ") " + Text(message), 500);
}
void ActionDownloadSafeLog(std::string_view message, std::uint64_t id) {
    if (id != 0)
        DownloadDebug(message, id);
    else
        DebugMessage(message);
}
