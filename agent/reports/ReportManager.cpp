// The report manager's singleton, its flags, the report retry timer and the free helpers of the
// reporting gates.
#include "agent/reports/ReportManager.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"

namespace {

std::unique_ptr<ReportManager>& TheReportManager() {
    static std::unique_ptr<ReportManager> manager;
    return manager;
}

TimeInterval Seconds(std::uint32_t seconds) {
    return TimeInterval(static_cast<std::int64_t>(seconds) * 1000000);
}

void SetSiteRecordFlags() {
    for (ReportedSite* site : Reporting().Sites())
        for (MessageFile* file = site->Files().FirstMessageFile(); file; file = file->Next())
            file->m_siteRecordFlag = true;
}

} // namespace

ReportManager& ReportManager::The() {
    std::unique_ptr<ReportManager>& manager = TheReportManager();
    if (!manager) manager = std::make_unique<ReportManager>();
    return *manager;
}

void ReportManager::ResetForTest() {
    TheReportManager().reset();
}

void ReportManager::SetRefreshPending() {
    ArmFullReport();
    SetSiteRecordFlags();
    m_forceColumnUpdate = true;
    m_fullReport = true;
    m_partialReport = false;
    OptionsManager::The().SetFullReportNeeded(true);
}

void ReportManager::ArmFullReport() {
    if (m_fullReportPass != 0) return;
    ReportManagerServices& services = Reporting();
    // A pass under way began before the need: the next one is the first to count.
    m_fullReportPass =
        services.LastFinishedEvaluationPass() == 0 ? 1 : services.EvaluationPassesBegun() + 1;
}

bool ReportManager::FullReportEvaluated() const {
    return m_fullReportPass != 0 && Reporting().LastFinishedEvaluationPass() >= m_fullReportPass;
}

void ReportManager::SetPartialRefresh(std::uint32_t sequence) {
    if (m_fullReport) return;
    SetSiteRecordFlags();
    m_partialReport = true;
    m_resendSequence = sequence;
}

void ReportManager::ResetLastReportFailureTime() {
    lastReportFailureTime = Instant::First();
}

RetryTimer& ReportManager::GetRetryTimer() {
    OptionsManager& options = OptionsManager::The();
    const Instant now = Reporting().Now();
    if (!retryTimer) {
        minRetrySeconds = options.MinimumReportInterval();
        maxRetrySeconds = options.GetResistFailureIntervalSeconds();
        intervalSeconds = options.MinimumReportInterval();
        retryTimer = std::make_unique<RetryTimer>(
            Seconds(minRetrySeconds), Seconds(maxRetrySeconds), Seconds(intervalSeconds),
            Instant::First(), Instant::First(), [] { return Reporting().Now(); });
        lastCheckedSettings = now;
        return *retryTimer;
    }
    if (lastCheckedSettings <= now && now <= lastCheckedSettings + Seconds(3600))
        return *retryTimer;
    const std::uint32_t min = options.MinimumReportInterval();
    const std::uint32_t max = options.GetResistFailureIntervalSeconds();
    const std::uint32_t interval = options.MinimumReportInterval();
    if (min != minRetrySeconds || max != maxRetrySeconds || interval != intervalSeconds) {
        minRetrySeconds = min;
        maxRetrySeconds = max;
        intervalSeconds = interval;
        retryTimer->SetRetryTimes(Seconds(min), Seconds(max), Seconds(interval));
    }
    lastCheckedSettings = now;
    return *retryTimer;
}

bool ReportManager::GetStop() {
    return Reporting().Control().GetStopRequest();
}

bool AbortReport() {
    return ReportManager::GetStop() || Reporting().HasRestartCommand();
}

ReportEncryption GetReportEncryption() {
    switch (OptionsManager::The().GetReportEncryption()) {
    case OptionsManager::EncryptionRequired:
        return ReportEncryption::required;
    case OptionsManager::EncryptionOptional:
        return ReportEncryption::optional;
    default:
        return ReportEncryption::off;
    }
}
