// A double of the services around gather scheduling: a clock and a time of day the test sets,
// settings, the epoch store and the logs recorded. What a test does not set answers as an agent
// without an action running, with a mailbox-compatible server and default settings would.
#pragma once

#include "agent/control/gather/GatherManager.h"
#include "agent/sites/Site.h"

#include <optional>
#include <string>
#include <vector>

constexpr std::int64_t cSecond = 1000000;

// Instant is built from microseconds, so At(90) holds 90000000.
inline Instant At(std::int64_t seconds) {
    return Instant(seconds * cSecond);
}

// Services whose clock, settings and logs the test holds.
class FakeGatherServices : public GatherServices {
public:
    // Time stands still between calls until the test assigns now.
    Instant Now() override { return now; }
    // The instant is ignored: moving now leaves the time of day where it was, so a test that needs
    // both to change sets both.
    std::uint32_t SecondsOfDay(Instant) override { return secondsOfDay; }
    bool GatherManualOnly() override { return manualOnly; }
    bool GatherOnlyDuringUserPeriod() override { return userPeriodOnly; }
    bool QuarantinePending() override { return quarantine; }
    bool ClientResetPending() override { return resetPending; }
    // Only counted; the sites and the stored epoch stay as they were.
    void SoftClientReset() override { ++softResets; }
    void PurgeRevisedQuestionResults() override { ++purges; }
    std::optional<std::string> ReadStoredEpoch() override { return storedEpoch; }
    // Replaces what ReadStoredEpoch returns next, so a second epoch check in the same test sees
    // the value stored by the first.
    void StoreEpoch(const std::string& epoch) override { storedEpoch = epoch; }
    // Copies the text into a string of its own, so the entry stays valid after the caller's buffer
    // is gone.
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debugLog.emplace_back(text); }

    std::uint32_t GatherUserPeriodStart() override { return 21600; }
    std::uint32_t GatherUserPeriodEnd() override { return 79200; }
    bool ForceNotActionsiteEvaluation() override { return false; }
    // The gather URL is the site URL unchanged, for action sites and others alike.
    void BuildGatherUrl(bool, const URL& siteUrl, URL& out) override { out = siteUrl; }
    bool StopRequested() override { return false; }
    void SaveChangedSites() override {}
    void Balance() override {}
    bool MailboxCompatible() override { return true; }
    bool BrokenUrls() override { return false; }
    std::uint64_t ComputerId() override { return 0; }
    // The first listed action site that is neither an operator site nor the mailbox site.
    Site* MasterActionSite() override {
        // Walks the global site list rather than anything held here, so the answer follows the
        // sites that exist at the time of the call.
        for (Site* site = Site::m_list; site; site = site->Next())
            if (site->m_siteType.IsActionSite() && !site->m_siteType.IsOperatorSite() &&
                !site->m_siteType.IsMailboxSite())
                return site;
        return nullptr;
    }
    void ForgetMasterActionSite() override {}
    bool AnyActionSiteIsOriginSite() override { return false; }
    bool IsActionOriginSite(const Site&) override { return false; }
    // The version number is dropped. A single-part version still adds an entry, an empty one, so
    // the size of newVersions counts the calls.
    void NewActionSiteVersion(std::uint32_t, std::string_view many) override {
        newVersions.emplace_back(many);
    }
    void SetScanForHighPriorityActions() override {}
    // Returns without writing the index, so a caller may not read it after false.
    bool GetActionOfInterestIndex(std::uint32_t&) override { return false; }
    void StopActiveAction(bool) override {}
    void GatherAfterAction() override {}
    void NotifyDeletionAction(std::uint64_t, Site&) override {}
    void SetFullReportNeeded(bool) override {}
    void RestartEvaluation() override {}
    void DisturbEvaluationCycle() override {}
    // Passes on to the real deletion, unlike the empty overrides around it.
    void DeleteSite(Site& site) override { Site::DeleteSite(site); }
    bool AddMailboxSiteFromMasthead() override { return false; }
    void RequestMailboxGather() override {}
    // No flag is kept, so each call reports that it was not set before, even without a ClearBusy
    // in between.
    bool SetBusy() override { return false; }
    void ClearBusy() override {}
    bool AccelerateForUI() override { return false; }
    bool SkipForChildUI() override { return false; }
    void ResetSkipForChildUI() override {}
    void UseClientCredentials(AuthenticationHandler&) override {}
    void RestoreCredentials(AuthenticationHandler&) override {}
    bool SecureTransfers(const AuthenticationHandler&) override { return false; }
    // Runs the real synchronisation with these services but with the shared manager from The(),
    // even when the test built a GatherManager of its own.
    TransportStatus SyncSite(Site& site, const FileLocation& masthead, const URL& gatherUrl,
                             AuthenticationHandler& auth) override {
        return SynchronizeSite(GatherManager::The(), *this, site, masthead, gatherUrl, auth);
    }

    // Far enough above zero that a test can set earlier times, such as At(999940) for a check 60 s
    // ago, without negative values.
    Instant now = At(1000000);
    // Midday, inside the 21600 to 79200 period, so setting userPeriodOnly alone refuses no run;
    // the test must also move this value.
    std::uint32_t secondsOfDay = 43200;
    bool manualOnly = false;
    bool userPeriodOnly = false;
    bool quarantine = false;
    bool resetPending = false;
    int softResets = 0;
    int purges = 0;
    std::optional<std::string> storedEpoch;
    std::vector<std::string> agentLog, debugLog, newVersions;
};
