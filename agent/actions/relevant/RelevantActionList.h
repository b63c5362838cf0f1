// RelevantActionList: the actions that are relevant on this computer, ascending by action id and,
// within one id, by advice-list index; one entry per (id, index). Relevance evaluation adds
// entries, the action work loop walks them from a current and a saved position, and the rest of
// the agent asks whether an action is listed. Every walk but the insertion stops early, as if
// nothing was found, when a stop of the agent is requested. Main thread only.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/sites/filelist/transform/STDFileTransform.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

class MessageLocation;

// FindRelevantActionInSet found no such entry.
struct RelevantActionNotFound {};

// What tells an action file from its earlier states: its file system and file number, size, and
// modification and change times to the nanosecond.
struct ActionFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    friend bool operator==(const ActionFileStamp&, const ActionFileStamp&) = default;
};

struct RelevantActionItem {
    RelevantActionItem(std::uint32_t index, std::uint64_t actionId)
        : index(index), actionId(actionId) {}
    // A copy has an empty cached condition and empty completion texts; the header set is copied.
    RelevantActionItem(const RelevantActionItem& other);
    RelevantActionItem& operator=(const RelevantActionItem&) = delete;

    void SetCompletionStrings(const std::string& first, const std::string& second) {
        completionText = first;
        completionText2 = second;
    }

    std::uint32_t index;
    std::uint64_t actionId;
    bool checked = false;
    bool runnable = false;
    bool flag3 = false;
    std::unique_ptr<ActionGroupHeaderSet> headers;
    TestConstraint constraint;
    std::string completionText;
    std::string completionText2;
    // The action's downloads wait until the agent is registered (cleared when registration
    // succeeds); the action was started on a user's request.
    bool awaitingRegistration = false;
    bool userInitiated = false;
    bool workFlag2 = false;
    std::uint64_t workValue = 0;
    // The script is still to be syntax-checked for downloads; it has download or prefetch
    // commands; it has a prefetch block.
    bool syntaxCheckPending = true;
    bool hasDownloads = false;
    bool blockMark = false;
    // The action file's signature has been checked for downloads (once for the item's life).
    bool signatureVerified = false;
    // The downloads still to be fetched.
    std::list<RelevantDownloadItem> downloads;
    // Sub-actions whose downloads a pre-cache pass handed to the download manager.
    std::list<std::uint64_t> preCachedSubActionIds;
    // The sub-action at which the next group prefetch starts (0: the first).
    std::uint16_t groupPrefetchResumePoint = 0;
    std::uint32_t workValue2 = 0;
    // The decrypted transform of the action's content file, looked up at most once.
    STDFileTransform agentTransform;
    bool agentTransformLoaded = false;
    // The downloads of the group's sub-actions were prefetched once under the disk limits.
    bool groupPrefetchDone = false;
    // A take that failed for a cause outside the action (its site's download folder could not
    // be emptied) is not tried again before `takeNotBefore`; `takeWait` is the wait after the
    // last such failure (zero while none has failed since the action last started). The action
    // file's stamp when its signature last held for execution before such a failure: the next
    // try does not check an unchanged file again.
    Instant takeNotBefore;
    TimeInterval takeWait;
    std::optional<ActionFileStamp> verifiedFile;
};

class RelevantActionList {
public:
    using Items = std::list<RelevantActionItem>;

    RelevantActionList() = default;
    RelevantActionList(const RelevantActionList&) = delete;
    RelevantActionList& operator=(const RelevantActionList&) = delete;

    // The stop request of the agent (empty: never).
    void SetStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }

    // Lists the location's action at `index` (or, already listed, empties its cached condition
    // when `reset`); either way the location gets its relevant-action mark.
    void AddRelevantAction(MessageLocation& location, std::uint32_t index, bool reset);
    RelevantActionItem& FindRelevantActionInSet(std::uint32_t index, std::uint64_t actionId);
    // Whether some entry has the id.
    bool Listed(std::uint64_t actionId) const;
    bool HasRunnableAction(const std::function<bool(const RelevantActionItem&)>& failed) const;
    void PurgeActivationConstraintOptimization(std::uint32_t index);
    void ClearRelevantActionList();
    // Entries in [first, end) go (each handed to `removed` first, and out of the pending download
    // list); the indices behind the range move down by its length.
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end,
                             const std::function<void(const RelevantActionItem&)>& removed);
    void NotifyRegistrationSuccess();

    const Items& Entries() const { return items_; }
    Items::iterator& Position() { return position_; }
    Items::iterator& SavedPosition() { return savedPosition_; }
    Items::iterator Begin() { return items_.begin(); }
    Items::iterator End() { return items_.end(); }
    // Removes the entry at `at`; the next one comes back.
    Items::iterator Erase(Items::iterator at) { return items_.erase(at); }

private:
    bool Stopped() const { return stop_ && stop_(); }

    Items items_;
    Items::iterator position_ = items_.end();
    Items::iterator savedPosition_ = items_.end();
    std::function<bool()> stop_;
};
