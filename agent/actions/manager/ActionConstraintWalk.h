// ActionConstraintWalk: the constraints an action or a multi-action group must meet before it
// may run, tested in their fixed order and stopping at the first that fails. The code of that
// constraint is the verdict (1 activation, 2 time range, 3 start time, 4 user requirement, 5
// retry limit, 6 retry delay or the self-service retry rule, 7 try limit, 8 action dependency, 9
// action lock, 11 minimum agent version), and the relevant-action item's cached condition records
// what failed so that the action is evaluated again only when it changes.
#pragma once

#include "agent/actions/groups/ActionConstraints.h"

#include <cstdint>
#include <string>

class TestConstraint;

struct ConstraintWalk {
    ConstraintWalk(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers)
        : guard(guard), headers(headers) {}

    // The header set's constraints are evaluated through `guard`.
    GuardReceiverBase& guard;
    const ActionGroupHeaderSet& headers;
    // Recorded with a failure.
    std::uint64_t actionId = 0;
    std::string siteContext;
    std::string contentContext;
    // Self-service offers in version-3 mode follow their own retry rule instead of the retry
    // limit and delay; a failure of it lets the walk go on when a retry was asked for.
    bool selfServiceRetryRule = false;
    bool retryRequested = false;
    // The user requirement from the user-interface sessions (actions in content of kind 70) or
    // from relevance.
    bool userFromSessions = true;
    UILoginQueries logins = UIChannelLogins();
};

struct ConstraintVerdict {
    // 0 when every constraint holds.
    std::uint8_t code = 0;
    // The action may go on (true also with code 6 from a self-service retry asked for).
    bool holds = true;
};

// Tests the constraints in order. The first failure is recorded in `record` when one is given
// (the activation constraint as an activate-when condition with its content context; the user
// requirement with the values the session test gives).
ConstraintVerdict TestActionConstraints(const ConstraintWalk& walk, TestConstraint* record);
