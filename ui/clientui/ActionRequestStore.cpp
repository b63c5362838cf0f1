// ActionRequestStore: the keyed copy and the five-minute floor of forced deadlines.
#include "ui/clientui/ActionRequestStore.h"

#include "foundation/core/time/TimeZone.h"

#include <utility>

namespace {

// The margin is added to the clock once per copy, so the actions it moves all share one deadline.
constexpr TimeInterval cForcedDeadlineMargin = TimeInterval::Minute() * 5;

} // namespace

ActionRequestStore::ActionRequestStore(UIClock now) : now_(std::move(now)) {}

void ActionRequestStore::UpdateActions(const std::vector<ActionRequest>& actions) {
    const Instant limit = now_() + cForcedDeadlineMargin;
    for (const ActionRequest& action : actions) {
        // A new ID gets an entry here, a known one is overwritten whole, so a deadline moved by an
        // earlier copy is worked out afresh.
        ActionRequest& stored = actions_[action.id];
        stored = action;
        const NullOr<Instant> deadline = stored.Deadline();
        // Copied at 12:00, a forced deadline of 12:03 or 11:50 becomes 12:05; an overdue action
        // that is not forced keeps its own.
        if (stored.forceRun && deadline && *deadline < limit)
            stored.deadline = TimeObject(limit, TimeZone());
    }
}

bool ActionRequestStore::HasAction(std::uint64_t id) const {
    return actions_.contains(id);
}

const ActionRequest& ActionRequestStore::GetAction(std::uint64_t id) const {
    const auto found = actions_.find(id);
    if (found == actions_.end()) throw NoSuchActionRequestID();
    return found->second;
}

void ActionRequestStore::RemoveAction(std::uint64_t id) {
    if (!HasAction(id)) throw NoSuchActionRequestID();
    actions_.erase(id);
}
