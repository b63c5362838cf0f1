// GatherManager: decides when and in which order the agent gathers its subscribed sites and wraps
// each synchronisation: the run gate, the due test of each site, the back-off after failures, the
// action-site epoch check and the log lines of every synchronisation. Main thread only.
//
// What it takes from the services above the sites (the action manager, registration, options,
// logs, the clock) comes through GatherServices, which the agent installs at start-up.
#pragma once

#include "agent/net/http/status/TransportStatus.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class AuthenticationHandler;
class GatherManager;
class STDFileList;
class Site;

class GatherServices {
public:
    virtual ~GatherServices() = default;

    // The clock and the local time of day of an instant in seconds after midnight (0 when the
    // local time cannot be told).
    virtual Instant Now() = 0;
    virtual std::uint32_t SecondsOfDay(Instant at) = 0;

    // Settings.
    virtual bool GatherManualOnly() = 0;
    virtual bool GatherOnlyDuringUserPeriod() = 0;
    virtual std::uint32_t GatherUserPeriodStart() = 0;
    virtual std::uint32_t GatherUserPeriodEnd() = 0;
    virtual bool ForceNotActionsiteEvaluation() = 0;
    virtual void BuildGatherUrl(bool actionSite, const URL& siteUrl, URL& out) = 0;

    // Control manager.
    virtual bool QuarantinePending() = 0;
    virtual bool ClientResetPending() = 0;
    virtual bool StopRequested() = 0;
    virtual void SaveChangedSites() = 0;
    // The action site's epoch changed: the agent resets itself softly and registers anew.
    virtual void SoftClientReset() = 0;
    virtual void Balance() = 0;

    // Registration and the action manager.
    virtual bool MailboxCompatible() = 0;
    virtual bool BrokenUrls() = 0;
    virtual std::uint64_t ComputerId() = 0;
    // The master action site (null: none).
    virtual Site* MasterActionSite() = 0;
    virtual void ForgetMasterActionSite() = 0;
    virtual bool AnyActionSiteIsOriginSite() = 0;
    virtual bool IsActionOriginSite(const Site&) = 0;
    // A synchronisation brings a new action-site version: its number and its multi-part version
    // text (empty for a single-part version).
    virtual void NewActionSiteVersion(std::uint32_t version, std::string_view many) = 0;
    virtual void SetScanForHighPriorityActions() = 0;
    // The advice-list index of the action the action manager is interested in (the running one).
    virtual bool GetActionOfInterestIndex(std::uint32_t& index) = 0;
    virtual void StopActiveAction(bool userStop) = 0;
    // Asks the action manager to gather again once the running action ends.
    virtual void GatherAfterAction() = 0;
    // A content message of an action site that a synchronisation deleted: the action manager
    // drops what it holds of the action, then the reports drop its results.
    virtual void NotifyDeletionAction(std::uint64_t messageId, Site& site) = 0;

    // Reports, evaluation and properties.
    virtual void SetFullReportNeeded(bool) = 0;
    virtual void RestartEvaluation() = 0;
    // After the action site's epoch check: the property manager drops the results of questions
    // whose definitions were revised.
    virtual void PurgeRevisedQuestionResults() = 0;
    // After a successful synchronisation: disturbs the evaluation cycle when content files of
    // the sites wait to be evaluated.
    virtual void DisturbEvaluationCycle() = 0;
    // Deletes a site whose data is corrupt, background evaluation kept away from it.
    virtual void DeleteSite(Site& site) = 0;

    // Creates the mailbox site from the action masthead; whether one was created.
    virtual bool AddMailboxSiteFromMasthead() = 0;
    // The control manager's mailbox gather request.
    virtual void RequestMailboxGather() = 0;

    // The busy tracker of the loop's gather step: sets its flag and answers whether it was set;
    // ClearBusy clears it.
    virtual bool SetBusy() = 0;
    virtual void ClearBusy() = 0;

    // The "gather" child-UI throttle while a user interface asks the agent to hurry: whether
    // this run is to end here; otherwise the throttle is reset.
    virtual bool AccelerateForUI() = 0;
    virtual bool SkipForChildUI() = 0;
    virtual void ResetSkipForChildUI() = 0;

    // The client's authentication credentials installed into `auth` for a run; RestoreCredentials
    // puts back what was there before.
    virtual void UseClientCredentials(AuthenticationHandler&) = 0;
    virtual void RestoreCredentials(AuthenticationHandler&) = 0;

    // The last seen action-site epoch in the global option store.
    virtual std::optional<std::string> ReadStoredEpoch() = 0;
    virtual void StoreEpoch(const std::string&) = 0;

    // Whether transfers of this authentication run over TLS (the log shows "https:" then).
    virtual bool SecureTransfers(const AuthenticationHandler&) = 0;

    // One synchronisation of the site (in the agent: SynchronizeSite).
    virtual TransportStatus SyncSite(Site& site, const FileLocation& masthead, const URL& gatherUrl,
                                     AuthenticationHandler& auth) = 0;

    // The agent log and the debug log.
    virtual void AgentLog(std::string_view) = 0;
    virtual void DebugMessage(std::string_view) = 0;
};

// The gather manager was used before its services were installed.
class MissingGatherServices : public DebuggableException {};

// Gather::SyncSite of the site with the gather manager's conflict check, the signature hash
// algorithms allowed now, and (for an action site) `services`' NotifyDeletionAction for each
// content message it deletes.
TransportStatus SynchronizeSite(GatherManager& manager, GatherServices& services, Site& site,
                                const FileLocation& masthead, const URL& gatherUrl,
                                AuthenticationHandler& auth);

class GatherManager {
public:
    static GatherManager& The();

    // A manager of its own, for tests; `services` must outlive it (null: none yet). Using a
    // manager without services raises MissingGatherServices.
    explicit GatherManager(GatherServices* services = nullptr);
    void SetServices(GatherServices* services);
    // Whether services were installed.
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

    GatherServices& Services() const;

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
