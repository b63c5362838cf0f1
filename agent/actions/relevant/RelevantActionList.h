// RelevantActionList: the actions that are relevant on this computer, ascending by action id and,
// within one id, by advice-list index; one entry per (id, index). Relevance evaluation adds
// entries, the action work loop walks them from a current and a saved position, and the rest of
// the agent asks whether an action is listed. Every walk but the insertion stops early, as if
// nothing was found, when a stop of the agent is requested. Main thread only.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

class MessageLocation;

// FindRelevantActionInSet found no such entry.
struct RelevantActionNotFound {};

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
    bool awaitingRegistration = false;
    bool workFlag1 = false;
    bool workFlag2 = false;
    std::uint64_t workValue = 0;
    bool downloadsUnparsed = true;
    bool downloadFlag2 = false;
    bool downloadFlag3 = false;
    bool downloadFlag4 = false;
    std::list<RelevantDownloadItem> downloads;
    std::list<std::uint64_t> ids;
    std::uint32_t downloadValue = 0;
    std::uint32_t workValue2 = 0;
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
