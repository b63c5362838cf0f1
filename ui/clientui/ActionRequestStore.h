// ActionRequestStore: a copy of the offered actions keyed by ID, made for the sentence about
// several actions. While it copies, a forced action due in less than five minutes (or overdue) is
// given a deadline of exactly five minutes from the copy, so that the sentence never speaks of a
// time already gone; the program's own list is never changed.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "ui/clientui/UIClock.h"

#include <cstdint>
#include <map>
#include <vector>

// The store holds no action of that ID.
class NoSuchActionRequestID : public DebuggableException {};

class ActionRequestStore {
public:
    explicit ActionRequestStore(UIClock now = &Instant::Now);

    // Copies every request in (the later of two with one ID wins), reading the clock once for
    // all of them. Entries of IDs not in `actions` stay.
    void UpdateActions(const std::vector<ActionRequest>& actions);
    bool HasAction(std::uint64_t id) const;
    // Throws NoSuchActionRequestID for an absent ID.
    const ActionRequest& GetAction(std::uint64_t id) const;
    void RemoveAction(std::uint64_t id);

private:
    UIClock now_;
    std::map<std::uint64_t, ActionRequest> actions_;
};
