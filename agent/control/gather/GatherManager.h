// GatherManager: decides when and in which order the agent gathers its subscribed sites and wraps
// each synchronisation: the run gate, the due test of each site, the back-off after failures, the
// action-site epoch check and the log lines of every synchronisation. Main thread only.
//
// What it takes from the services above the sites (the action manager, registration, options,
// logs, the clock) comes through GatherServices; the defaults answer as an agent without an
// action running, a mailbox-compatible server and default settings would, and log nothing.
#pragma once

#include "agent/net/http/status/TransportStatus.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class AuthenticationHandler;
class STDFileList;
class Site;

class GatherServices {
public:
    virtual ~GatherServices() = default;

    // The clock and the local time of day of an instant in seconds after midnight.
    virtual Instant Now();
    virtual std::uint32_t SecondsOfDay(Instant at);

    // Settings.
    virtual bool GatherManualOnly() { return false; }
    virtual bool GatherOnlyDuringUserPeriod() { return false; }
    virtual std::uint32_t GatherUserPeriodStart() { return 21600; }
    virtual std::uint32_t GatherUserPeriodEnd() { return 79200; }
    virtual bool ForceNotActionsiteEvaluation() { return false; }
    virtual void BuildGatherUrl(bool /*actionSite*/, const URL& siteUrl, URL& out) {
        out = siteUrl;
    }

    // Control manager.
    virtual bool QuarantinePending() { return false; }
    virtual bool ClientResetPending() { return false; }
    virtual bool StopRequested() { return false; }
    virtual void SaveChangedSites() {}
    virtual void SoftClientReset() {}
    virtual void Balance() {}

    // Registration and the action manager.
    virtual bool MailboxCompatible() { return true; }
    virtual bool BrokenUrls() { return false; }
    virtual std::uint64_t ComputerId() { return 0; }
    // The master action site; by default the first listed action site that is neither an
    // operator site nor the mailbox site.
    virtual Site* MasterActionSite();
    virtual void ForgetMasterActionSite() {}
    virtual bool AnyActionSiteIsOriginSite() { return false; }
    virtual bool IsActionOriginSite(const Site&) { return false; }
    virtual void NewActionSiteVersion(std::string_view) {}
    virtual void SetScanForHighPriorityActions() {}
    // The advice-list index of the action the action manager is interested in (the running one).
    virtual bool GetActionOfInterestIndex(std::uint32_t& /*index*/) { return false; }
    virtual void StopActiveAction(bool /*userStop*/) {}
    // Asks the action manager to gather again once the running action ends.
    virtual void GatherAfterAction() {}
    // A content message of an action site that a synchronisation deleted: the action manager
    // drops what it holds of the action, then the reports drop its results.
    virtual void NotifyDeletionAction(std::uint64_t /*messageId*/, Site& /*site*/) {}

    // Reports, evaluation and properties.
    virtual void SetFullReportNeeded(bool) {}
    virtual void RestartEvaluation() {}
    // After the action site's synchronisation: by default the property manager drops the
    // results of questions whose definitions were revised.
    virtual void PurgeRevisedQuestionResults();
    // After a successful synchronisation: disturbs the evaluation cycle when content files of
    // the sites wait to be evaluated.
    virtual void DisturbEvaluationCycle() {}
    virtual void DeleteSite(Site& site);

    // Creates the mailbox site from the action masthead; whether one was created.
    virtual bool AddMailboxSiteFromMasthead() { return false; }
    // The control manager's mailbox gather request.
    virtual void RequestMailboxGather() {}

    // The busy tracker of the loop's gather step: sets its flag and answers whether it was set;
    // ClearBusy clears it.
    virtual bool SetBusy() { return false; }
    virtual void ClearBusy() {}

    // The "gather" child-UI throttle while a user interface asks the agent to hurry: whether
    // this run is to end here; otherwise the throttle is reset.
    virtual bool AccelerateForUI() { return false; }
    virtual bool SkipForChildUI() { return false; }
    virtual void ResetSkipForChildUI() {}

    // The client's authentication credentials installed into `auth` for a run; RestoreCredentials
    // puts back what was there before.
    virtual void UseClientCredentials(AuthenticationHandler&) {}
    virtual void RestoreCredentials(AuthenticationHandler&) {}

    // The last seen action-site epoch in the global option store.
    virtual std::optional<std::string> ReadStoredEpoch() { return std::nullopt; }
    virtual void StoreEpoch(const std::string&) {}

    // Whether transfers of this authentication run over TLS (the log shows "https:" then).
    virtual bool SecureTransfers(const AuthenticationHandler&) { return false; }

    // One synchronisation of the site; by default Gather::SyncSite, which tells
    // NotifyDeletionAction of each content message it deletes from an action site.
    virtual TransportStatus SyncSite(Site& site, const FileLocation& masthead, const URL& gatherUrl,
                                     AuthenticationHandler& auth);

    // The agent log and the debug log.
    virtual void AgentLog(std::string_view) {}
    virtual void DebugMessage(std::string_view) {}
};

class GatherManager {
public:
    static GatherManager& The();

    // A manager of its own, for tests; `services` must outlive it (null: the defaults).
    explicit GatherManager(GatherServices* services = nullptr);
    void SetServices(GatherServices* services);
    // Whether services were installed (not the defaults).
    bool HasServices() const;

    // One automatic-gather run; true only when a site was deleted because its data was corrupt.
    bool AutomaticGather(bool force, AuthenticationHandler& auth);
    void GatherAction(AuthenticationHandler& auth);
    void GatherOpSites(AuthenticationHandler& auth);
    bool GatherSite(Site& site, AuthenticationHandler& auth);
    void GatherAll(AuthenticationHandler& auth);
    void MarkMailboxToGather();
    // The next run skips its interval test and every site its not-before time, once.
    void TriggerNonTimerRetry();

    // Marks the sites whose site-level relevance changed; true when any was marked.
    bool CheckSiteRelevanceChanges(AuthenticationHandler& auth);
    // Whether a gather command for the site whose URL checksum is `siteChecksum` would gather it;
    // names the first matching site and its version, and says when it is up to date already.
    bool WouldGatherMatchingSites(bool& upToDate, std::string& siteName, std::string& versionText,
                                  std::uint32_t version, bool multiPartVersion,
                                  std::uint32_t siteChecksum);
    // Marks and gathers the sites a gather command names; true when any was marked.
    bool GatherMatchingSites(bool& actionSiteMarked, bool& otherSiteMarked, bool& upToDate,
                             std::uint32_t version, bool multiPartVersion,
                             std::uint32_t siteChecksum, AuthenticationHandler& auth);
    // Creates the mailbox site when the server supports one and there is none yet.
    void CreateMailbox();

    // The run gate: settings, interval, quarantine and client reset.
    bool TimeToCheckForAutomaticGather(bool force, Instant now, bool ignoreInterval);

    // The conflict check handed to the synchronisation; status 22 when the epoch changed.
    TransportStatus CheckForActionConflict(const STDFileList& newList, Site& site,
                                           bool& newActionSiteVersion);
    // The epoch check of the master action site; true when the epoch changed.
    bool ResetActionSiteIfNeedBe(const Site& site);
    // The same on the epoch file "ActionSiteEpoch.txt" of a gather folder.
    bool ResetIfEpochChanged(const FileLocation& gatherFolder);
    void LogSiteSynchronization(Site& site, const TransportStatus& status, const URL& gatherUrl,
                                const AuthenticationHandler& auth);
    // The same from the site's name, version text and decoded locator.
    void LogSynchronization(const std::string& name, const std::string& version,
                            const std::string& decodedLocator, const TransportStatus& status,
                            const URL& gatherUrl, bool secure);

    Instant LastGatherCheck() const { return m_lastGatherCheck; }
    void SetLastGatherCheck(Instant at) { m_lastGatherCheck = at; }

private:
    // Visits the sites in action-first order; returns the run's result.
    bool GatherSites(bool force, AuthenticationHandler& auth);
    // The outcome of one site: nullopt to go on with the next site, else the run's result.
    std::optional<bool> GatherOneSite(Site& site, Site* master, bool force,
                                      AuthenticationHandler& auth);
    void FinishRun();
    // The running action's content file in the new list: status 21 holds the gather while the
    // action runs; the action is stopped when its message goes.
    std::optional<TransportStatus> RunningActionConflict(const STDFileList& newList, Site& site);

    GatherServices* services;
    bool m_gatherRequested = false;
    Instant m_lastGatherCheck = Instant::Jan_1_1970_GMT();
};

// The checksum a gather command names a site by: CRC-32 over the site's URL text.
std::uint32_t SiteUrlChecksum(std::string_view url);
// The first line of the epoch text: the bytes up to the first line feed, a carriage return before
// it kept.
std::string EpochFirstLine(std::string_view text);
// The decoded site locator as the agent log shows it: ASCII bytes as they are, others
// percent-encoded.
std::string LoggableLocator(std::string_view decoded);
