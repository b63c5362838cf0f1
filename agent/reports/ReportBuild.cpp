// The reporting step and the building of one report: the caller's interval (DoWork), the
// reporting gates (SendChanges), and SendChangesOnce, which checks encryption, the user
// interface and the signing algorithms, writes the deletion notices, the message states site by
// site, the unsubscription notices, the analysis results and the retrieved properties, and hands
// the report to PostReport.
#include "agent/reports/ReportFolders.h"
#include "agent/reports/ReportFormat.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/reports/ReportFile.h"
#include "agent/settings/utilities/FileAppendingDataSink.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/reportseq/ReportSequenceData.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

TimeInterval SecondsOf(std::uint32_t seconds) {
    return TimeInterval(static_cast<std::int64_t>(seconds) * 1000000);
}

// The section header of a site: the master action site's for action-type and custom sites.
ReportedSite* HeaderSiteFor(ReportedSite* site) {
    if (site->IsActionType() || site->IsCustom()) {
        if (ReportedSite* actionSite = Reporting().ActionSite()) return actionSite;
    }
    return site;
}

bool FileExists(const FileLocation& location) {
    std::error_code error;
    return !location.IsEmpty() && std::filesystem::is_regular_file(ReportPath(location), error);
}

// Adds a file the report carries over (a deleted store, a notice, results); a file that cannot
// be added is deleted.
bool AddOrDrop(ReportFile& report, const FileLocation& file) {
    try {
        report.AddFile(file);
        return true;
    } catch (const FileIOError&) {
        throw;
    } catch (...) {
        RemoveQuietly(file);
        return false;
    }
}

FileLocation LocationOfPath(const std::filesystem::path& path) {
    return FileLocation(StdToUTF8Ref(path.string()));
}

// The plain carbon copy of a report, when a folder is set and the copy can be opened.
class CarbonCopy {
public:
    CarbonCopy(const FileLocation& folder, std::uint32_t seq) {
        if (folder.IsEmpty()) return;
        try {
            // Walked from descriptors: no link that another user may have planted on the way
            // to the folder a setting names is followed.
            CreateDirectoryTree(folder);
            const FileLocation target = folder.Child(StdToUTF8Ref(ReportCopyName(seq, ".txt")));
            ForceNonexistence(target);
            sink.emplace();
            receiver = &(*sink)(target);
        } catch (...) {
            sink.reset();
            receiver = nullptr;
        }
    }
    DataReceiver* Receiver() const { return receiver; }

private:
    std::optional<FileAppendingDataSink> sink;
    DataReceiver* receiver = nullptr;
};

} // namespace

ReportManager::ReportManager() = default;
ReportManager::~ReportManager() = default;

void ReportManager::DoWork(MeasureLogger* log, AuthenticationHandler& auth, bool& busy) {
    ReportManagerServices& services = Reporting();
    const Instant now = services.Now();
    if (!m_reportPending && !m_forceReport) return;
    if (services.Control().a2aQuarantinePending) return;
    if (!m_forceReport) {
        const TimeInterval interval = SecondsOf(OptionsManager::The().MinimumReportInterval());
        if (lastAttempt <= now && now <= lastAttempt + interval) return;
    }
    SendChanges(log, auth, busy);
    lastAttempt = services.Now();
}

bool ReportManager::SendAll(MeasureLogger* log, AuthenticationHandler& auth, bool& busy) {
    SetRefreshPending();
    return SendChanges(log, auth, busy);
}

bool ReportManager::SendChanges(MeasureLogger* log, AuthenticationHandler& auth, bool& busy) {
    ReportManagerServices& services = Reporting();
    const bool sent = SendChangesGated(services.Now(), log, auth, busy);
    if (!sent && services.HasRestartCommand())
        services.LogEntry("Report aborted with restart command pending");
    return sent;
}

bool ReportManager::SendChangesGated(Instant now, MeasureLogger* log, AuthenticationHandler& auth,
                                     bool& busy) {
    ReportManagerServices& services = Reporting();
    services.VerboseMessage("Entering Reporting Logic.");
    if (services.Control().GetClientResetPending()) {
        services.VerboseMessage("Not sending report because client reset is pending.");
        m_forceReport = false;
        return false;
    }
    if (services.Control().IsUnregistered()) {
        services.VerboseMessage("Not sending report because client is not registered.");
        m_forceReport = false;
        return false;
    }
    const std::int64_t elapsed = (now - lastReportTime).Microseconds();
    const std::int64_t distance = elapsed < 0 ? -elapsed : elapsed;
    if (!m_forceReport &&
        distance <= SecondsOf(OptionsManager::The().MinimumReportInterval()).Microseconds()) {
        services.VerboseMessage(
            "Not sending report because client minimum report interval has not yet been "
            "reached.");
        return false;
    }
    const bool full = OptionsManager::The().GetFullReportNeeded() || m_fullReport;
    if (full) {
        services.VerboseMessage("Full report!");
        // A need raised straight through the options (the marker kept from an earlier run, a
        // client reset) arms the wait here.
        ArmFullReport();
    }
    if (services.MergeInProgress() || (full && !FullReportEvaluated())) {
        services.VerboseMessage("Not sending report because digest merge in progress or Full "
                                "Report needed and evaluation is not completed.");
        return false;
    }
    if (lastReportFailureTime != Instant::First() && now < GetRetryTimer().NextTry()) {
        services.VerboseMessage("Not sending report; waiting for retry interval to timeout.");
        return false;
    }
    return SendChangesOnce(now, true, log, auth, busy);
}

bool ReportManager::DesiredEncryptReport(ReportEncryption setting) const {
    switch (setting) {
    case ReportEncryption::required:
        return true;
    case ReportEncryption::optional:
        return !sendInTheClearOneTime && Reporting().IsEncryptionCompatible();
    default:
        return false;
    }
}

bool ReportManager::SetUpEncryption(Instant now, ReportEncryption setting, X509*& certificate) {
    ReportManagerServices& services = Reporting();
    if (DesiredEncryptReport(setting)) {
        certificate = services.LoadEncryptionCertificate();
        if (certificate) {
            services.SetEncryptReportContext(true, true, "");
            if (!loggedEncrypted) services.LogEntry("Encryption: reports encrypted");
            loggedEncrypted = true;
        } else {
            lastReportTime = now;
            services.SetEncryptReportContext(false, true,
                                             "Failing to load encryption certificate from "
                                             "masthead.");
            if (setting == ReportEncryption::required) {
                services.LogEntry(
                    "Encryption: encryption required and no certificate; report not sent");
                m_forceReport = false;
                return false;
            }
            if (!loggedClearText)
                services.LogEntry(
                    "Encryption: optional encryption with no certificate; reports in cleartext");
            loggedClearText = true;
        }
    } else if (!sendInTheClearOneTime) {
        services.SetEncryptReportContext(false, false, "");
    }
    sendInTheClearOneTime = false;
    return true;
}

ReportSequenceData& ReportManager::SequenceData() {
    if (!sequenceData)
        sequenceData = std::make_unique<ReportSequenceData>(
            StoragePath::GetGlobalLocation().Child(cRESERVED_FILENAME_REPORT_SEQUENCE_DATA));
    return *sequenceData;
}

bool ReportManager::SendChangesOnce(Instant now, bool advanceState, MeasureLogger* log,
                                    AuthenticationHandler& auth, bool& busy) {
    ReportManagerServices& services = Reporting();
    const ReportEncryption setting = GetReportEncryption();
    if (setting == ReportEncryption::required && !services.IsEncryptionCompatible()) {
        m_forceReport = false;
        services.VerboseMessage(
            "Not sending report; encryption required and server is not compatible.");
        return false;
    }
    if (!skipForChildUI) skipForChildUI = std::make_unique<SkipForChildUI>("report", 5, 5);
    if (services.Control().GetAccelerateForUI()) {
        if (!services.ActionActive() && skipForChildUI->Skip()) return false;
    } else {
        skipForChildUI->Reset();
    }
    const BusySetter busySetter(busy);
    X509* certificate = nullptr;
    try {
        return BuildAndPost(now, advanceState, log, auth, certificate);
    } catch (const OpenSSLError& error) {
        const std::string message =
            std::string("Openssl error while building report: ") + error.what();
        services.LogEntry(message);
        services.SetEncryptReportContext(false, DesiredEncryptReport(setting), message);
        if (certificate && setting == ReportEncryption::optional) {
            sendInTheClearOneTime = true;
        } else {
            m_forceReport = false;
            lastReportTime = now;
        }
    } catch (const FileIOError& error) {
        m_forceReport = false;
        lastReportTime = now;
        services.LogEntry(std::string("Error building or posting report: ") + error.what());
    } catch (...) {
        services.LogEntry("Error building or posting report.");
    }
    return false;
}

bool ReportManager::BuildAndPost(Instant now, bool advanceState, MeasureLogger* log,
                                 AuthenticationHandler& auth, X509*& certificate) {
    ReportManagerServices& services = Reporting();
    OptionsManager& options = OptionsManager::The();
    const ReportEncryption setting = GetReportEncryption();
    if (setting == ReportEncryption::off) sendInTheClearOneTime = false;
    StageTimer timer;
    services.PrepareForReport(log, auth);
    timer.Stage("PrepareForReport");
    if (!SetUpEncryption(now, setting, certificate)) return false;
    if (options.GetFullReportNeeded()) SetRefreshPending();
    timer.Stage("EncryptionSetup");
    services.ClearCaches();
    timer.Stage("ClearCaches");
    services.BalanceCpu();

    const bool activations = services.IsActivationsCompatible();
    ReportedSite* actionSite = services.ActionSite();
    const FileLocation epochFile =
        actionSite ? actionSite->ContentFolder().Child(U8("ActionSiteEpoch.txt")) : FileLocation();
    const std::uint32_t seq = options.GetReportSequenceNumber();
    if (seq == 1) SetRefreshPending();
    const std::uint32_t rangeStart = m_fullReport ? 0 : m_partialReport ? m_resendSequence : seq;
    const CarbonCopy copy(options.GetCarbonCopyLocation(), seq);
    timer.Stage("CarbonCopySetup");

    ReportCredentials credentials;
    credentials.encryptionCertificate = certificate;
    // Signed with the client certificate when the server accepts signed reports; the copies live
    // until the report is built.
    ClientAuthenticationCredentials signing;
    if (services.IsSignedReportCompatible() && services.SigningCredentials(signing)) {
        credentials.signingCertificate = signing.certificate.Get();
        credentials.signingKey = signing.privateKey.Get();
    }
    const HashAlgorithms algorithms = services.SignatureAlgorithms();
    if (algorithms.empty()) {
        services.VerboseMessage("Not sending report; No valid signing algorithm.");
        m_forceReport = false;
        return false;
    }
    credentials.digestName =
        UTF8ToStd((services.IsShaNextCompatible()
                       ? AllowableHashAlgorithms::StrongestHashAlgorithmFromList(algorithms)
                       : AllowableHashAlgorithms::WeakestHashAlgorithmFromList(algorithms))
                      .Ref());

    ReportFile report(epochFile, rangeStart, seq, services.ApparentServerDate(), activations,
                      credentials, copy.Receiver());
    if (AbortReport()) return false;
    AddDeletionNotices(report);
    timer.Stage("DeletedDravins");
    services.ResampleActionAnalysis(true);
    timer.Stage("ResampleActionAnalysis");
    AddMessageStates(report, rangeStart);
    if (AbortReport()) return false;
    timer.Stage("DravinStateChanges");
    if (actionSite) AddActionSiteFiles(report, rangeStart, seq, timer);

    const bool due = services.PrepareToEvaluateProperties(now, activations);
    timer.Stage("TimeToEvaluateProperty");
    if (m_forceReport || m_partialReport || m_forceColumnUpdate || report.Changed() || due) {
        m_forceReport = false;
        if (auto* measureLog = dynamic_cast<ClientMeasureLogger*>(log))
            measureLog->RewindToMark(rangeStart);
        services.EvaluateProperties(m_ignorePropertySchedules, report, rangeStart, seq);
        timer.Stage("EvaluateProperties");
        m_ignorePropertySchedules = false;
    }
    report.ReportEnd();
    timer.Stage("ReportEnd");
    if (AbortReport()) return false;
    return PostReport(report, advanceState, log, auth, certificate != nullptr, &SequenceData(),
                      seq);
}

bool ReportManager::PostReport(ReportFile& report, bool advanceState, MeasureLogger* log,
                               AuthenticationHandler& auth, bool encrypted,
                               ReportSequenceData* data, std::uint32_t seq) {
    return PostReport(report.Changed(), report.WorkFile(), advanceState, log, auth, encrypted, data,
                      seq);
}

void ReportManager::AddDeletionNotices(ReportFile& report) {
    ReportManagerServices& services = Reporting();
    ReportedSite* actionSite = services.ActionSite();
    const auto addStores = [&](bool actionTypeOrCustom) {
        for (ReportedSite* site : services.Sites()) {
            if ((site->IsActionType() || site->IsCustom()) != actionTypeOrCustom) continue;
            const FileLocation store = site->DeletedStore();
            if (!FileExists(store)) continue;
            ReportedSite* header = actionTypeOrCustom && actionSite ? actionSite : site;
            report.AddSiteHeader(header->Header());
            AddOrDrop(report, store);
        }
    };
    addStores(false);
    addStores(true);
}

void ReportManager::AddMessageStates(ReportFile& report, std::uint32_t rangeStart) {
    ReportManagerServices& services = Reporting();
    AdviceList& list = AdviceList::TheAdviceList();
    ReportedSite* headerSite = nullptr;
    try {
        for (ReportedSite* site : services.Sites()) {
            bool added = false;
            for (std::uint32_t index = 0; index < list.Count(); ++index) {
                if (AbortReport()) return;
                if (index % 16 == 15) services.BalanceCpu();
                MessageLocation& entry = list[index];
                if (&entry.File().Owner() != &site->Files()) continue;
                if (!list.IsLeafOrGroupLeader(entry, index)) continue;
                const bool all = entry.File().m_siteRecordFlag;
                if (!ReportThisDravin(all, entry, rangeStart)) continue;
                ReportedSite* header = HeaderSiteFor(site);
                if (header != headerSite) {
                    report.AddSiteHeader(header->Header());
                    headerSite = header;
                }
                if (!all || entry.HasFlag(MessageFlag::userNotify))
                    report.AddDravinStateDiff(entry);
                else
                    report.AddDravinStateAbsolute(entry);
                added = true;
            }
            AddProblematicFiles(site, headerSite, report);
            if (added || site->IsChanged()) site->Save(services.ComputerId());
        }
    } catch (const FileIOError& error) {
        services.LogEntry(std::string("Error building dravin relevance for report: ") +
                          error.what());
        services.DebugMessage("Error reporting Dravin state.");
        throw;
    }
}

void ReportManager::AddActionSiteFiles(ReportFile& report, std::uint32_t rangeStart,
                                       std::uint32_t seq, StageTimer& timer) {
    ReportManagerServices& services = Reporting();
    ReportedSite* actionSite = services.ActionSite();
    const FileLocation folder = actionSite->DataFolder();
    try {
        for (const std::filesystem::path& notice : MarkedFiles(folder, ".usd"))
            AddOrDrop(report, LocationOfPath(notice));
        timer.Stage("UnsubscribeSites");
        ReportSequenceData& data = SequenceData();
        data.MarkAsUnused();
        bool header = false;
        const auto addResults = [&](const std::filesystem::path& file) {
            if (!header) report.AddQuestionResultsHeader(actionSite->Header(), true);
            header = true;
            return AddOrDrop(report, LocationOfPath(file));
        };
        for (const std::filesystem::path& changed : MarkedFiles(folder, ".qtp")) {
            if (addResults(changed))
                data.UpdateLastReportNumber(ConstData(changed.stem().string()), seq);
        }
        timer.Stage("AddChangedAnalysis");
        if (rangeStart == seq) return;
        for (const std::filesystem::path& reported : MarkedFiles(folder, ".qid")) {
            std::filesystem::path sibling = reported;
            sibling.replace_extension(".qtp");
            std::error_code error;
            if (std::filesystem::exists(sibling, error)) continue;
            if (!data.SequenceShouldBeReported(ConstData(reported.stem().string()), rangeStart))
                continue;
            addResults(reported);
        }
        data.PurgeUnusedEntries();
        timer.Stage("AddAllAnalysis");
    } catch (const FileIOError& error) {
        services.LogEntry(std::string("Error collecting parts for report: ") + error.what());
        services.DebugMessage("Error collecting other report data.");
        throw;
    }
}
