// The scheduling checks of an action group. Each relevance check turns one or two of the group's
// headers into a relevance expression, evaluates it through the caller's guard receiver and
// answers whether the action may proceed; when it may not, the expression that failed becomes the
// failure text, the reason the action waits. A check whose header is absent passes without
// evaluating anything. TestUserConstraint answers the user requirement from the user-interface
// sessions instead of relevance.
#pragma once

#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/main/GuardReceiverBase.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <functional>

// Resets the receiver, hands it `relevance` and answers its boolean test.
bool EvaluateConstraint(GuardReceiverBase& guard, const UStringRef<UTF8>& relevance);

// The start (first 8 bytes) and end (last 8 bytes) of a time range such as
// "08:00:00-17:00:00"; false for a value shorter than 17 bytes. A malformed time throws the time
// parser's error.
bool TimeRangeToTimesOfDay(ConstData range, TimeOfDay& start, TimeOfDay& end);
// Whether the time of day (now) is at least (`atLeast`) or at most `time`, in universal or local
// time; seconds are not used.
AutoUString<UTF8> MakeTimeRelevance(const TimeOfDay& time, bool atLeast, bool universal);

bool TestActivationConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure);
bool TestTimeRangeConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                             AutoUString<UTF8>& failure);
bool TestStartTimeConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                             AutoUString<UTF8>& failure);
bool TestActiveUserConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure);
bool TestRetryCountConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure);
bool TestRetryDelayConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure);
// The self-service offer retry check: never writes the failure text.
bool TestVUPRetryConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                            AutoUString<UTF8>& failure);
bool TestTryCountConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                            AutoUString<UTF8>& failure);
bool TestActionDependencyConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                                    AutoUString<UTF8>& failure);
bool TestLockedConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                          AutoUString<UTF8>& failure);
bool TestMinimumRequiredVersionConstraint(GuardReceiverBase& guard,
                                          const ActionGroupHeaderSet& headers,
                                          AutoUString<UTF8>& failure);

// Whether local and remote user-interface logins exist.
struct UILoginQueries {
    std::function<bool()> localLogin;
    std::function<bool()> remoteLogin;
};
// The user-interface channel's answers (ExistsUILocalLogin, ExistsUIRemoteLogin).
UILoginQueries UIChannelLogins();

// The user requirement from the sessions. On false: the failure text is the raw requirement,
// `remoteConsoles` the "action-ui-remote-consoles" value and `hasUserInterface` whether
// "action-ui-1" is set.
bool TestUserConstraint(const ActionGroupHeaderSet& headers, std::uint32_t& remoteConsoles,
                        bool& hasUserInterface, AutoUString<UTF8>& failure,
                        const UILoginQueries& logins = UIChannelLogins());
