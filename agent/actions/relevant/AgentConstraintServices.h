// AgentConstraintServices: the agent's answers when a cached waiting condition is re-checked:
// relevance evaluated on a site's map at an advice index with the origin content in force, the
// sites by URL and by name, the user-interface logins, the action lock, the relay and download
// settings, the download jobs and availability, and the action state of a notation.
#pragma once

#include "agent/actions/groups/TestConstraintCache.h"

class InspectorContext;

class AgentConstraintServices : public ConstraintServices {
public:
    // Relevance runs in the agent's inspector context, or in `context` when one is given.
    AgentConstraintServices();
    explicit AgentConstraintServices(InspectorContext* context) : context_(context) {}

    std::optional<bool> Evaluate(const std::string& site, const std::string& relevance,
                                 std::uint64_t originId, std::uint32_t adviceIndex) override;
    bool SiteFound(const std::string& url) override;
    std::optional<bool> SiteByNameIsActionSite(const std::string& name) override;
    bool LocalLogin() override;
    bool RemoteLogin() override;
    // The lock is on while "__LockState" says locked with no end or until a later time; a site
    // the masthead leaves out of the lock is never locked.
    std::optional<bool> ActionLocked(const std::string& site) override;
    bool MirrorDownloadUrlConfigured() override;
    Instant ApparentServerDate() override;
    // Asked with a fresh download configuration, as the pending list paces it.
    bool DownloadsAvailable(std::uint64_t actionId,
                            const std::list<RelevantDownloadItem>& downloads) override;
    DownloadManager::Status JobStatus(std::uint64_t actionId, const std::string& site) override;
    // The peer download cache re-announces the files the action downloads itself.
    void UpdatePeerDownloadStatus(std::uint64_t actionId) override;
    std::uint32_t ActionStateFlags(const NotationReference& notation) override;
    std::string SizeLimitMBText() override;
    bool IsPreferredRelay() override;
    bool AnyLockedSites() override;
    std::optional<bool> SiteLocked(const std::string& site) override;

    // Whether a non-timer trigger of the pending downloads is pending: the job status then
    // ignores the retry time (set by the action manager).
    void SetNonTimerTriggerPending(bool pending) { nonTimerTrigger_ = pending; }

private:
    InspectorContext* context_;
    bool nonTimerTrigger_ = false;
};
