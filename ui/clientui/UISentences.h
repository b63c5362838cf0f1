// The sentences that tell the user what taking the offered actions means: save your work first,
// the computer restarts or shuts down, and by when the actions must be taken or run by
// themselves; and the text of the time left until a deadline. Every text is an English text that
// an active translation replaces; the results are UTF-8.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/strings/AutoUString.h"
#include "ui/clientui/ActionRequestStore.h"
#include "ui/clientui/UIClock.h"

#include <cstdint>
#include <set>

// The sentence about one action; empty when it asks for nothing and has no deadline.
AutoUString<UTF8> ActionSummary(const ActionRequest& action, const UIClock& now = &Instant::Now);
// The sentence about the actions of `ids`, each looked up in `store` (NoSuchActionRequestID for
// one it lacks): about all pending actions when `allPending`, else about the selected ones. The
// earliest deadline speaks for all; of equal ones, the smaller ID's.
AutoUString<UTF8> ActionSummary(const std::set<std::uint64_t>& ids, const ActionRequestStore& store,
                                bool allPending, const UIClock& now = &Instant::Now);

// The time left until `deadline` seen from `present`.
AutoUString<UTF8> FormattedDeadline(Instant deadline, Instant present, bool withSeconds,
                                    bool fromNow);
// The time `remaining` in days, hours or minutes, rounded as a person would say it; under five
// minutes "Now", or minutes and seconds when `withSeconds`. `fromNow` wraps the counted texts in
// "{time} from now". An overdue time is "Overdue" (with seconds: "0 seconds", or "Running..."
// from now).
AutoUString<UTF8> FormattedDeadline(TimeInterval remaining, bool withSeconds, bool fromNow);
