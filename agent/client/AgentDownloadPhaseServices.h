// The agent's side of an action's download checks: the status check's signature check, relay and
// registration questions and availability question; the distribution step's server date, random
// source and offer mode; and the download phase over the client download manager, the
// download-pending list, the job settings from the options and the user interface.
#pragma once

#include "agent/actions/manager/ActionDownloads.h"
#include "agent/actions/manager/DistributionPeriod.h"

class AgentDownloadPhaseServices final : public ActionDownloadServices,
                                         public DistributionServices,
                                         public DownloadPhaseServices {
public:
    // ---- ActionDownloadServices ----
    // The action manager's evaluation context reads the action's parameters and site.
    ContextSlots PrimeEvaluationContext(ActionParameterTable* parameters, Site* site) override;
    // The content file of the message at `index` checked against its site's signers.
    bool VerifyActionSignature(std::uint32_t index) override;
    bool IsPreferredRelay() override;
    bool DynamicDownloadsCompatible() override;
    bool DownloadsAvailable(std::uint64_t actionId, DownloadConfiguration& configuration,
                            const std::list<RelevantDownloadItem>& items) override;

    // ---- DistributionServices ----
    Instant ApparentServerDate() override;
    std::uint32_t Random32() override;
    bool OfferModeV3() override;

    // ---- DownloadPhaseServices ----
    void ClearFailure(std::uint64_t actionId, const std::string& siteName) override;
    void Cancel(std::uint64_t actionId, const std::string& siteName) override;
    void AddToPendingList(std::uint64_t actionId, const TimeInterval& retry,
                          const std::list<RelevantDownloadItem>& items,
                          DownloadManager::Status status) override;
    // The thin-pipe threshold, retries, retry interval, rate limits, throttle group, dynamic
    // throttle, inactivity time-out and direct recovery, from the options.
    void ApplyJobSettings() override;
    // Fills the action's download configuration from the options and the agent's credentials,
    // gives the job the disk budget of its stage ("_ZELClient_Download_PreCacheStageDiskLimitMB",
    // plus "_ZELClient_Download_NormalStageDiskLimitMB" outside the pre-cache stage, less what the
    // other actions' downloads use; "_ZELClient_Download_MinimumDiskFreeMB" left free) and asks
    // the download manager for the job; the manager's non-timer trigger is taken.
    DownloadManager::Status RequestJob(std::uint64_t actionId, ActionData& data,
                                       std::int32_t hashMode, bool prefetch,
                                       const std::list<std::uint64_t>& preCachedIds) override;
    // UIStartingDownload to every user-interface process.
    void AnnounceDownload(std::uint64_t actionId) override;
    void DebugMessage(std::uint64_t actionId, std::string_view text) override;
};

// The download space a job of the action may use: `limit` less what the download root holds
// outside the action's own folder ("{root}/{site}/{id}", "{root}/{id}" without a site); 0 when
// the rest is used up.
std::uint64_t DownloadSpaceForAction(const FileLocation& downloadRoot, std::string_view siteName,
                                     std::uint64_t actionId, std::uint64_t limit);

// Installs the one instance, which lives to the program's end, in all three seams.
void InstallAgentDownloadPhaseServices();
