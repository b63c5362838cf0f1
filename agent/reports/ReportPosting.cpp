// Posting a built report: the HTTP POST of its work file, what a success consumes (pending
// changes, user-notify flags, deletion and unsubscription notices, changed analysis results) and
// the retry set-up and failure limit after a failure.
#include "agent/reports/PostHeaderHandler.h"
#include "agent/reports/ReportFolders.h"
#include "agent/reports/ReportFormat.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/StopReason.h"
#include "agent/control/commands/ControlCommand.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/Download.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/reportseq/ReportSequenceData.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/measurelog/MeasureLogger.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The status header's value read as an unsigned decimal number is 1.
bool StatusSaysOne(const std::string& value) {
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end != value.data() && number == 1;
}

} // namespace

bool ReportManager::DoUploadFile(const URL& url, const FileLocation& file,
                                 AuthenticationHandler& auth) {
    ReportManagerServices& services = Reporting();
    if (url.UText().IsEmpty()) return false;
    Download download(URLPath(url.UText()), file);
    PostHeaderHandler headers;
    if (services.HasRestartCommand()) return false;
    if (GetStop()) {
        services.LogEntry("Aborting report prior to post (shutdown in progress).");
        return false;
    }
    TransportStatus status;
    {
        const ClientAuthenticationSetter credentials(
            auth, ClientAuthentication::The().GetClientAuthenticationCredentials());
        unsigned long long bytes = 0;
        status = download.DoDownload(FileLocation(), bytes, false, headers, auth, nullptr, GetStop);
        services.DebugMessage("DoUploadFile: " + UTF8ToStd(auth.Scheme()) +
                              " authentication used.");
    }
    if (status.Code() == TransportStatus::StatusSocketHung)
        services.Control().SetStopRequest(FatalCommunicationError);
    const std::string value = headers.Status();
    if (status.GetSuccess() && StatusSaysOne(value)) return true;
    if (GetStop()) services.LogEntry("Report failure after post (shutdown in progress).");
    services.LogEntry("Error posting report to: '" + UTF8ToStd(url.UText()) + "' (" +
                      UTF8ToStd(status.GetText().Ref()) + ")");
    if (!value.empty()) services.PostReportError(value);
    return false;
}

void ReportManager::CarbonCopyEncryptedReport(const FileLocation& report,
                                              const FileLocation& folder, std::uint32_t seq) {
    try {
        // Walked from descriptors, made exclusively: no link that another user may have planted
        // on the way to the folder a setting names, or at the copy's name, is followed.
        CreateDirectoryTree(folder);
        CopyFile(report, folder.Child(StdToUTF8Ref(ReportCopyName(seq, ".enc"))));
    } catch (...) {
    }
}

bool ReportManager::PostReport(bool changed, const FileLocation& workFile, bool advanceState,
                               MeasureLogger* log, AuthenticationHandler& auth, bool encrypted,
                               ReportSequenceData* data, std::uint32_t seq) {
    ReportManagerServices& services = Reporting();
    StageTimer timer;
    services.BalanceCpu();
    if (!changed) {
        services.VerboseMessage("Not sending report because nothing changed on client.");
        m_reportPending = false;
        timer.Stage("NothingChanged");
        return false;
    }
    services.DebugMessage("ReportManager - Attempting to post report");
    OptionsManager& options = OptionsManager::The();
    const bool fullReportWasNeeded = options.GetFullReportNeeded();
    options.SetFullReportNeeded(true);
    lastReportTime = services.Now();
    URL url;
    options.BuildReportUrl(url);
    if (!DoUploadFile(url, workFile, auth)) {
        SetUpRetry(fullReportWasNeeded);
        timer.Stage("SetupRetry");
        return false;
    }
    services.LogEntry(std::string(encrypted ? "Encrypted " : "") + (m_fullReport ? "Full " : "") +
                      "Report posted successfully");
    services.BalanceCpu();
    timer.Stage("UploadReport");
    lastReportTime = services.Now();
    services.SetLastReportTime(lastReportTime);
    if (!advanceState) return false;
    m_reportPending = false;
    ResetLastReportFailureTime();
    GetRetryTimer().MarkSuccess(lastReportTime);
    const FileLocation copies = options.GetEncryptedCarbonCopyPath();
    if (encrypted && !copies.IsEmpty()) CarbonCopyEncryptedReport(workFile, copies, seq);
    AdvanceState(log, data);
    timer.Stage("AdvanceState");
    return true;
}

void ReportManager::AdvanceState(MeasureLogger* log, ReportSequenceData* data) {
    ReportManagerServices& services = Reporting();
    OptionsManager& options = OptionsManager::The();
    const std::uint32_t n = options.GetReportSequenceNumber();
    if (m_fullReport) {
        options.SetLastFullReportSequenceNumber(n);
        m_fullReportPass = 0;
    }
    m_forceColumnUpdate = m_fullReport = m_partialReport = false;
    options.SetReportSequenceNumber(n + 1);
    if (log) log->RecordEventReport(services.ProcessTableTime(), n + 1);
    services.DebugMessage("ReportManager - report sent successfully.");

    AdviceList& list = AdviceList::TheAdviceList();
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        if (index % 4 == 3) services.BalanceCpu();
        MessageLocation& location = list[index];
        if (!location.HasFlag(MessageFlag::userNotify)) continue;
        NotationReference notation(location);
        if (notation->GetActionState().m_actionFlags & ActionState::actionKind) continue;
        location.SetUserNotify(false);
        notation.SetMutable()->SetReportSequence(n);
    }

    for (ReportedSite* site : services.Sites()) {
        RemoveQuietly(site->DeletedStore());
        std::uint32_t files = 0;
        for (MessageFile* file = site->Files().FirstMessageFile(); file; file = file->Next()) {
            if (++files % 4 == 0) services.BalanceCpu();
            file->m_siteRecordFlag = false;
        }
    }

    if (ReportedSite* actionSite = services.ActionSite()) {
        const FileLocation folder = actionSite->DataFolder();
        for (const std::filesystem::path& notice : MarkedFiles(folder, ".usd"))
            RemoveQuietly(notice);
        for (const std::filesystem::path& changed : MarkedFiles(folder, ".qtp")) {
            std::filesystem::path reported = changed;
            reported.replace_extension(".qid");
            MoveOver(changed, reported);
        }
    }

    if (data) data->Save();
    services.UpdateReported();
    for (ReportedSite* site : services.Sites())
        if (site->IsChanged()) site->Save(services.ComputerId());
    options.SetFullReportNeeded(false);
}

void ReportManager::SetUpRetry(bool fullReportWasNeeded) {
    ReportManagerServices& services = Reporting();
    lastReportTime = services.Now();
    GetRetryTimer().MarkFailure(lastReportTime);
    OptionsManager::The().SetFullReportNeeded(fullReportWasNeeded);
    const Instant now = lastReportTime;
    const TimeInterval limit(
        static_cast<std::int64_t>(OptionsManager::The().GetResistFailureIntervalSeconds()) *
        1000000);
    if (lastReportFailureTime == Instant::First()) {
        services.DebugMessage("ReportManager - Post Report First Failure.");
        lastReportFailureTime = lastReportTime;
    } else if (lastReportFailureTime <= now &&
               (now - lastReportFailureTime).Microseconds() <= limit.Microseconds()) {
        services.DebugMessage(
            "ReportManager - Post Report Failure.  Waiting for limit to be exceeded.");
    } else {
        services.DebugMessage(
            "ReportManager - Post Report Failure limit exceeded. Triggering registration.");
        lastReportFailureTime = Instant::First();
        services.Control().ForceRegister(RegisterOrRelaySelectReason::ReportFailureLimit);
    }
}
