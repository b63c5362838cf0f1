// The constraint walk of an action or a multi-action group.
#include "agent/actions/manager/ActionConstraintWalk.h"

#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/control/log/EMsg.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

using Check = bool (*)(GuardReceiverBase&, const ActionGroupHeaderSet&, AutoUString<UTF8>&);

// The action-lock test applies only to actions whose "locking-exempt" is set to anything but "1".
bool LockTestApplies(const ActionGroupHeaderSet& headers) {
    return !headers.lockingExempt.empty() && headers.lockingExempt != "1";
}

} // namespace

ConstraintVerdict TestActionConstraints(const ConstraintWalk& walk, TestConstraint* record) {
    ConstraintVerdict verdict;
    AutoUString<UTF8> failure;
    const auto fail = [&](std::uint8_t code) {
        verdict.code = code;
        verdict.holds = false;
        if (record == nullptr) return verdict;
        const std::string failed = UTF8ToStd(failure.Ref());
        if (code == 1)
            record->SetActivateWhenConstraint(walk.actionId, code, walk.siteContext, failed,
                                              walk.contentContext);
        else
            record->SetConstraint(walk.actionId, code, walk.siteContext, failed);
        return verdict;
    };
    const auto test = [&](Check check) { return check(walk.guard, walk.headers, failure); };

    if (!test(&TestActivationConstraint)) return fail(1);
    ActionDebugMessage(walk.actionId, "Activation Constraint is met");
    if (!test(&TestTimeRangeConstraint)) return fail(2);
    if (!test(&TestStartTimeConstraint)) return fail(3);
    if (walk.userFromSessions) {
        std::uint32_t remoteConsoles = 0;
        bool hasUserInterface = false;
        if (!TestUserConstraint(walk.headers, remoteConsoles, hasUserInterface, failure,
                                walk.logins)) {
            fail(4);
            if (record != nullptr) {
                // The session test's condition: the requirement, with the consoles and the
                // user interface it allows.
                record->SetConstraint(walk.actionId, 4, UTF8ToStd(failure.Ref()), "");
                record->remoteConsoles = remoteConsoles;
                record->hasUserInterface = hasUserInterface;
            }
            return verdict;
        }
    } else if (!test(&TestActiveUserConstraint)) {
        return fail(4);
    }
    if (walk.selfServiceRetryRule) {
        if (!test(&TestVUPRetryConstraint)) {
            if (!walk.retryRequested) {
                fail(6);
                if (record != nullptr) record->Reset();
                return verdict;
            }
            verdict.code = 6;
        }
    } else {
        if (!test(&TestRetryCountConstraint)) return fail(5);
        if (!test(&TestRetryDelayConstraint)) return fail(6);
    }
    if (!test(&TestTryCountConstraint)) return fail(7);
    if (!test(&TestActionDependencyConstraint)) return fail(8);
    if (LockTestApplies(walk.headers) && !test(&TestLockedConstraint)) return fail(9);
    if (!test(&TestMinimumRequiredVersionConstraint)) return fail(11);
    return verdict;
}
