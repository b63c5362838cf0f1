// The relevant-action list: ordered insertion, lookups, and the removal of advice indices.
#include "agent/actions/relevant/RelevantActionList.h"

#include "agent/actions/relevant/PendingList.h"
#include "agent/sites/content/MessageLocation.h"

// Keeps the entries in a linked list sorted by a linear scan at insertion, so the lookups are
// plain walks from the front. Except for clearing the list and noting a registration, each
// operation asks for a stop at every entry. The current and saved positions are iterators into the
// same list, so code that takes entries out must also repair them.
RelevantActionItem::RelevantActionItem(const RelevantActionItem& other)
    : index(other.index), actionId(other.actionId), checked(other.checked),
      runnable(other.runnable), flag3(other.flag3),
      headers(other.headers ? std::make_unique<ActionGroupHeaderSet>(*other.headers) : nullptr),
      awaitingRegistration(other.awaitingRegistration), userInitiated(other.userInitiated),
      workFlag2(other.workFlag2), workValue(other.workValue),
      syntaxCheckPending(other.syntaxCheckPending), hasDownloads(other.hasDownloads),
      blockMark(other.blockMark), signatureVerified(other.signatureVerified),
      downloads(other.downloads), preCachedSubActionIds(other.preCachedSubActionIds),
      groupPrefetchResumePoint(other.groupPrefetchResumePoint), workValue2(other.workValue2),
      agentTransform(other.agentTransform), agentTransformLoaded(other.agentTransformLoaded),
      groupPrefetchDone(other.groupPrefetchDone), takeNotBefore(other.takeNotBefore),
      takeWait(other.takeWait), verifiedFile(other.verifiedFile) {}

namespace {

// Ors the mark in, so the location's other display state bits survive.
void MarkListed(MessageLocation& location) {
    location.SetDisplayState(location.DisplayState() | MessageLocation::relevantActionMark);
}

} // namespace

void RelevantActionList::AddRelevantAction(MessageLocation& location, std::uint32_t index,
                                           bool reset) {
    const std::uint64_t id = location.DravinID();
    auto at = items_.begin();
    for (; at != items_.end(); ++at) {
        // A stop still lists the action, at the end.
        if (Stopped()) {
            at = items_.end();
            break;
        }
        if (at->actionId != id) {
            if (at->actionId > id) break;
            continue;
        }
        // With (5,0), (5,3), (9,1) listed, adding index 2 of action 5 passes (5,0) and stops at
        // (5,3), before which it goes; action 7 would go before (9,1).
        if (at->index < index) continue;
        if (at->index == index) {
            MarkListed(location);
            if (reset) at->constraint.Reset();
            return;
        }
        break;
    }
    items_.emplace(at, index, id);
    MarkListed(location);
}

// A stop during the walk also ends in the exception, so a caller cannot tell it from a missing
// entry. The reference stays good until that entry is erased, as list nodes do not move.
RelevantActionItem& RelevantActionList::FindRelevantActionInSet(std::uint32_t index,
                                                                std::uint64_t actionId) {
    for (RelevantActionItem& item : items_) {
        if (Stopped()) break;
        if (item.index == index && item.actionId == actionId) return item;
    }
    throw RelevantActionNotFound();
}

bool RelevantActionList::Listed(std::uint64_t actionId) const {
    for (const RelevantActionItem& item : items_) {
        if (Stopped()) return false;
        if (item.actionId == actionId) return true;
    }
    return false;
}

bool RelevantActionList::HasRunnableAction(
    const std::function<bool(const RelevantActionItem&)>& failed) const {
    for (const RelevantActionItem& item : items_) {
        if (Stopped()) return false;
        // The callback is asked about runnable entries only, and the first that has not failed
        // settles the answer.
        if (item.runnable && !failed(item)) return true;
    }
    return false;
}

void RelevantActionList::PurgeActivationConstraintOptimization(std::uint32_t index) {
    for (RelevantActionItem& item : items_) {
        if (Stopped()) return;
        if (item.index != index) continue;
        item.constraint.Reset();
        return;
    }
}

void RelevantActionList::ClearRelevantActionList() {
    items_.clear();
    // Clearing invalidates iterators to the entries, so both positions must go to the end.
    position_ = savedPosition_ = items_.end();
}

void RelevantActionList::RemoveAdviceIndices(
    std::uint32_t first, std::uint32_t end,
    const std::function<void(const RelevantActionItem&)>& removed) {
    for (auto at = items_.begin(); at != items_.end();) {
        if (Stopped()) return;
        if (at->index < first) {
            ++at;
            continue;
        }
        if (at->index >= end) {
            // Removing [2, 5) turns index 7 into 4; an index of at least `end` cannot drop below
            // `first`.
            at->index -= end - first;
            ++at;
            continue;
        }
        const auto next = std::next(at);
        // Both positions must leave the entry before the erase invalidates them.
        if (position_ == at) position_ = next;
        if (savedPosition_ == at) savedPosition_ = next;
        // The callback must not erase the following entry, because `next` already points to it.
        removed(*at);
        PendingList::RemoveFromList(at->actionId);
        items_.erase(at);
        at = next;
    }
}

// Asks for no stop, so every entry is cleared.
void RelevantActionList::NotifyRegistrationSuccess() {
    for (RelevantActionItem& item : items_)
        item.awaitingRegistration = false;
}
