// ReportManager: when the agent reports, what goes into a report and what a posted report
// changes. The service loop calls DoWork once per pass; other parts of the agent raise the
// flags (SetReportPending, ForceReport, SetRefreshPending, ...) or ask for a report at once
// (SendChanges, SendAll). A report passes the caller's interval, the reporting gates of
// SendChanges and the checks of SendChangesOnce; PostReport posts it, advances the report state
// on success and sets up the retry and the failure limit on failure. Main thread only.
#pragma once

#include "agent/sites/RetryTimer.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class AuthenticationHandler;
class MeasureLogger;
class SkipForChildUI;
class StageTimer;
class MessageLocation;
class Notation;
class ReportedSite;
class ReportFile;
class ReportSequenceData;
class URL;

// Which encryption the reports ask for ("_ZELClient_Report_Encryption").
enum class ReportEncryption { required, optional, off };

class ReportManager {
public:
    // The process's report manager, made on the first call.
    static ReportManager& The();
    ReportManager();
    ~ReportManager();
    ReportManager(const ReportManager&) = delete;
    ReportManager& operator=(const ReportManager&) = delete;
    // Forgets the module's state, as at a fresh start of the agent (tests).
    static void ResetForTest();
    // The control manager's stop request.
    static bool GetStop();

    // The per-pass reporting step: reports only while a report is pending or forced, and not
    // within the minimum report interval of the last attempt unless forced.
    void DoWork(MeasureLogger* log, AuthenticationHandler& auth, bool& busy);
    // The reporting gates, then one report; true when a report was posted and the state moved.
    bool SendChanges(MeasureLogger* log, AuthenticationHandler& auth, bool& busy);
    // SetRefreshPending, then SendChanges.
    bool SendAll(MeasureLogger* log, AuthenticationHandler& auth, bool& busy);
    // Builds one report and posts it.
    bool SendChangesOnce(Instant now, bool advanceState, MeasureLogger* log,
                         AuthenticationHandler& auth, bool& busy);

    void SetReportPending() { m_reportPending = true; }
    bool IsReportPending() const { return m_reportPending; }
    void ForceReport() { m_forceReport = true; }
    bool IsReportForced() const { return m_forceReport; }
    void SetForceColumnUpdate() { m_forceColumnUpdate = true; }
    bool IsForceColumnUpdate() const { return m_forceColumnUpdate; }
    void IgnorePropertySchedules() { m_ignorePropertySchedules = true; }
    // Every content file of every site is reported in full by the next report, which is a full
    // report; the need survives a restart.
    void SetRefreshPending();
    // The next report resends from `sequence` (ignored while a full report is pending).
    void SetPartialRefresh(std::uint32_t sequence);
    void ResetLastReportFailureTime();
    bool IsFullReport() const { return m_fullReport; }
    bool IsPartialReport() const { return m_partialReport; }
    // A full report waits until the background evaluation has finished a pass over the sites that
    // began once the full report was needed (for a need found before the first pass finished:
    // the first pass). The wait is armed when the need arises and is over for good once that
    // pass has finished; only the successful post of the full report disarms it.
    bool FullReportEvaluated() const;

    // Posts the built report (its work file; `changed` tells whether it carries a change). On
    // success with `advanceState` the report state advances; on failure the retry is set up.
    // `encrypted`: an encryption certificate was used; `data` may be null.
    bool PostReport(bool changed, const FileLocation& workFile, bool advanceState,
                    MeasureLogger* log, AuthenticationHandler& auth, bool encrypted,
                    ReportSequenceData* data, std::uint32_t seq);
    bool PostReport(ReportFile& report, bool advanceState, MeasureLogger* log,
                    AuthenticationHandler& auth, bool encrypted, ReportSequenceData* data,
                    std::uint32_t seq);
    // True only when the transfer succeeded and the status header says 1.
    static bool DoUploadFile(const URL& url, const FileLocation& file, AuthenticationHandler& auth);
    // Copies a posted encrypted report into `folder` once per sequence number; never throws.
    static void CarbonCopyEncryptedReport(const FileLocation& report, const FileLocation& folder,
                                          std::uint32_t seq);

    // Content selection.
    bool ReportThisDravin(bool all, MessageLocation& location, std::uint32_t rangeStart);
    bool ReportThisProblematicDravin(ReportedSite* site, const Notation& notation);
    // The messages of the site's missing or changed content files, from their stored notations;
    // `headerSite` is the site whose section header was written last (read and updated).
    void AddProblematicFiles(ReportedSite* site, ReportedSite*& headerSite, ReportFile& report);
    static std::string GetLastActionStateString(std::uint64_t id);
    static void NotifyDeletionAction(std::uint64_t id, ReportedSite* site);
    void NotifyDeletionSite(ReportedSite* site);
    void UnsubscribeSite(ReportedSite* site);

    // The retry schedule of reports, kept in step with the settings.
    RetryTimer& GetRetryTimer();
    // Whether reports are to be encrypted under `setting` (optional: when the server takes them
    // and the next report is not to go in the clear).
    bool DesiredEncryptReport(ReportEncryption setting) const;
    Instant LastReportTime() const { return lastReportTime; }
    Instant LastReportFailureTime() const { return lastReportFailureTime; }

private:
    bool KindTest(MessageLocation& location);
    void AdvanceState(MeasureLogger* log, ReportSequenceData* data);
    void SetUpRetry(bool fullReportWasNeeded);
    bool SendChangesGated(Instant now, MeasureLogger* log, AuthenticationHandler& auth, bool& busy);
    // Arms the full report's wait unless it is armed already.
    void ArmFullReport();
    // Builds and posts one report; `certificate` receives the encryption certificate in use.
    bool BuildAndPost(Instant now, bool advanceState, MeasureLogger* log,
                      AuthenticationHandler& auth, X509*& certificate);
    // The encryption set-up of a report: false when the report is not to be sent.
    bool SetUpEncryption(Instant now, ReportEncryption setting, X509*& certificate);
    void AddDeletionNotices(ReportFile& report);
    void AddMessageStates(ReportFile& report, std::uint32_t rangeStart);
    void AddActionSiteFiles(ReportFile& report, std::uint32_t rangeStart, std::uint32_t seq,
                            StageTimer& timer);
    ReportSequenceData& SequenceData();

    bool m_reportPending = false;
    bool m_forceReport = false;
    bool m_fullReport = false;
    // The evaluation pass whose end lets the full report out; 0 while no full report waits.
    std::uint64_t m_fullReportPass = 0;
    bool m_partialReport = false;
    std::uint32_t m_resendSequence = 0;
    bool m_forceColumnUpdate = false;
    bool m_ignorePropertySchedules = false;
    bool sendInTheClearOneTime = false;
    Instant lastReportTime = Instant(0);
    Instant lastReportFailureTime = Instant::First();
    Instant lastAttempt = Instant(0);

    std::unique_ptr<RetryTimer> retryTimer;
    std::uint32_t minRetrySeconds = 0;
    std::uint32_t maxRetrySeconds = 0;
    std::uint32_t intervalSeconds = 0;
    Instant lastCheckedSettings = Instant::First();
    std::unique_ptr<SkipForChildUI> skipForChildUI;
    std::unique_ptr<ReportSequenceData> sequenceData;
    bool loggedEncrypted = false;
    bool loggedClearText = false;
};

// A stop is requested or a restart command is pending.
bool AbortReport();
// The report encryption setting.
ReportEncryption GetReportEncryption();
