// TestConstraint: the one condition that currently keeps a relevant action waiting, coded by the
// action-state reason that recorded it, so that the next pass of the action work loop re-checks
// only that condition. ConstraintNotChanged answers true while it still holds; when it does not,
// the record empties itself and the caller runs every check again. A group that waits until one
// of its sub-actions becomes relevant carries a GroupActivationConstraint with their relevance.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NotationReference;

// The sub-actions whose relevance a waiting group watches. Relevance texts and site contexts are
// each kept once; at most cMaxSiteContexts site contexts: a sub-action that would need another is
// not kept, and the collection is marked overflowed (too many to watch).
class GroupActivationConstraint {
public:
    static constexpr std::size_t cMaxSiteContexts = 10;

    bool Overflowed() const { return overflowed_; }
    void AddSubAction(std::uint64_t originId, std::uint32_t subActionOffset,
                      const std::string& relevance, const std::string& siteContext);
    std::size_t Count() const { return entries_.size(); }
    const std::string& GetSiteContext(std::size_t i) const;
    const std::string& GetRelevanceExpression(std::size_t i) const;
    std::uint64_t GetDravinContext(std::size_t i) const { return entries_.at(i).originId; }
    std::uint32_t GetSubActionOffset(std::size_t i) const { return entries_.at(i).offset; }
    std::size_t RelevanceCount() const { return relevances_.size(); }
    std::size_t SiteContextCount() const { return siteContexts_.size(); }

private:
    struct SubActionActivationConstraint {
        std::uint64_t originId;
        std::uint32_t offset;
        std::uint32_t siteContext;
        std::uint32_t relevance;
    };
    std::vector<std::string> relevances_;
    std::vector<std::string> siteContexts_;
    std::vector<SubActionActivationConstraint> entries_;
    bool overflowed_ = false;
};

// What re-checking a recorded condition asks of the rest of the agent.
class ConstraintServices {
public:
    virtual ~ConstraintServices() = default;
    // The relevance evaluated on the site whose URL is `site`, at `adviceIndex`, with `originId` as
    // the origin content; nothing when no such site is found.
    virtual std::optional<bool> Evaluate(const std::string& site, const std::string& relevance,
                                         std::uint64_t originId, std::uint32_t adviceIndex) = 0;
    virtual bool SiteFound(const std::string& url) = 0;
    // By name: nothing when no site has the name, else whether it is an action site.
    virtual std::optional<bool> SiteByNameIsActionSite(const std::string& name) = 0;
    virtual bool LocalLogin() = 0;
    virtual bool RemoteLogin() = 0;
    // The global action lock (empty `site`) or the lock of the site with that URL (nothing when
    // it is not found).
    virtual std::optional<bool> ActionLocked(const std::string& site) = 0;
    virtual bool MirrorDownloadUrlConfigured() = 0;
    virtual Instant ApparentServerDate() = 0;
    virtual bool DownloadsAvailable(std::uint64_t actionId,
                                    const std::list<RelevantDownloadItem>& downloads) = 0;
    // The status of the action's download job in the folder of `site`, the retry time ignored
    // when a non-timer trigger is pending; and the peer cache's copy of it.
    virtual DownloadManager::Status JobStatus(std::uint64_t actionId, const std::string& site) = 0;
    virtual void UpdatePeerDownloadStatus(std::uint64_t actionId) = 0;
    // The action-state flags of the action's notation.
    virtual std::uint32_t ActionStateFlags(const NotationReference& notation) = 0;
    // "_ZELClient_Download_SizeLimitMB" in decimal, and whether the selected relay is preferred.
    virtual std::string SizeLimitMBText() = 0;
    virtual bool IsPreferredRelay() = 0;
    // Whether sites are locked at all, and whether the site with that URL is (nothing when it is
    // not found).
    virtual bool AnyLockedSites() = 0;
    virtual std::optional<bool> SiteLocked(const std::string& site) = 0;
};

class TestConstraint {
public:
    // The action-state flags that reasons 211 and 212 wait on.
    static constexpr std::uint32_t requiresRestartFlag = 0x0002;
    static constexpr std::uint32_t requiresLoginFlag = 0x0004;

    TestConstraint() = default;
    // A copy starts empty.
    TestConstraint(const TestConstraint&) {}
    TestConstraint& operator=(const TestConstraint&) {
        Reset();
        return *this;
    }

    // Empties the record; the wait time and the recorded download status stay.
    void Reset();
    void SetConstraint(std::uint64_t actionId, std::uint32_t reason, const std::string& subject,
                       const std::string& relevance);
    void SetActivateWhenConstraint(std::uint64_t actionId, std::uint32_t reason,
                                   const std::string& subject, const std::string& relevance);
    // Also the origin content from its decimal text (0 when it does not parse).
    void SetActivateWhenConstraint(std::uint64_t actionId, std::uint32_t reason,
                                   const std::string& subject, const std::string& relevance,
                                   const std::string& originIdText);
    // True while the recorded condition holds; otherwise resets the record and answers false.
    // Relevance errors pass to the caller.
    bool ConstraintNotChanged(const NotationReference& notation, std::uint32_t adviceIndex,
                              const std::list<RelevantDownloadItem>& downloads,
                              ConstraintServices& services);

    std::string subject;
    std::uint64_t originId = 0;
    std::string relevance;
    std::uint32_t reason = 0;
    std::uint32_t remoteConsoles = 0;
    std::uint64_t actionId = 0;
    Instant waitUntil;
    bool isSet = false;
    bool useRecordedStatus = false;
    bool mirrorCheck = false;
    bool hasUserInterface = false;
    bool activateWhen = false;
    DownloadManager::Status lastDownloadStatus = DownloadManager::ReadyForRequest;
    std::unique_ptr<GroupActivationConstraint> groupConstraint;

private:
    bool StillHolds(const NotationReference& notation, std::uint32_t adviceIndex,
                    const std::list<RelevantDownloadItem>& downloads, ConstraintServices& services);
    bool GenericHolds(std::uint32_t adviceIndex, ConstraintServices& services);
    bool GroupHolds(std::uint32_t adviceIndex, ConstraintServices& services);
    bool UserHolds(ConstraintServices& services) const;
    bool DownloadsPendingHold(const std::list<RelevantDownloadItem>& downloads,
                              ConstraintServices& services);
};
