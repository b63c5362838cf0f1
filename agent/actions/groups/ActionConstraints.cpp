// The scheduling checks of an action group: the relevance each header stands for, and the user
// check from the user-interface sessions.
#include "agent/actions/groups/ActionConstraints.h"

#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>
#include <string_view>

namespace {

constexpr char cUniversal[] = "universal";
constexpr char cLocal[] = "local";
constexpr char cFalse[] = "false";

const char* ZoneWord(const ActionGroupHeaderSet& headers) {
    return headers.actionUseUTC ? cUniversal : cLocal;
}

AutoUString<UTF8> Text(std::string_view text) {
    return MakeUString(StdToUTF8Ref(text));
}

// Evaluates `relevance`; a false answer makes it the failure text.
bool Check(GuardReceiverBase& guard, const std::string& relevance, AutoUString<UTF8>& failure) {
    if (EvaluateConstraint(guard, StdToUTF8Ref(relevance))) return true;
    failure = Text(relevance);
    return false;
}

bool Fail(const char* text, AutoUString<UTF8>& failure) {
    failure = Text(text);
    return false;
}

bool IsWholeDay(const TimeOfDay& start, const TimeOfDay& end) {
    return start.hour == 0 && start.minute == 0 && end.hour == 23 && end.minute == 59;
}

std::string Quoted(const std::string& raw) {
    return "\"" + raw + "\"";
}

} // namespace

bool EvaluateConstraint(GuardReceiverBase& guard, const UStringRef<UTF8>& relevance) {
    guard.Reset();
    guard.Start();
    guard.ReceiveUTF8(relevance);
    guard.ReceiveEnd();
    guard.Test();
    return guard.IsRelevant();
}

bool TimeRangeToTimesOfDay(ConstData range, TimeOfDay& start, TimeOfDay& end) {
    constexpr std::size_t cMinimum = 17;
    constexpr std::size_t cTime = 8;
    if (range.Size() < cMinimum) return false;
    const std::string_view text(reinterpret_cast<const char*>(range.begin()), range.Size());
    start = TextToTimeOfDay(StdToUTF8Ref(text.substr(0, cTime)));
    end = TextToTimeOfDay(StdToUTF8Ref(text.substr(text.size() - cTime)));
    return true;
}

AutoUString<UTF8> MakeTimeRelevance(const TimeOfDay& time, bool atLeast, bool universal) {
    const std::string text = std::string("((now - ") + (universal ? cUniversal : cLocal) +
                             " time \"1 jan 1970 00:00:00\") mod day " + (atLeast ? ">=" : "<=") +
                             " (" + std::to_string(time.hour) + " * hour + " +
                             std::to_string(time.minute) + "  * minute))";
    return Text(text);
}

bool TestActivationConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure) {
    if (headers.actionActivationConstraint.empty()) return true;
    return Check(guard, headers.actionActivationConstraint, failure);
}

bool TestTimeRangeConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                             AutoUString<UTF8>& failure) {
    std::string relevance;
    TimeOfDay start, end;
    if (!headers.actionTimeRange.empty() &&
        TimeRangeToTimesOfDay(ConstData(std::string_view(headers.actionTimeRange)), start, end) &&
        !IsWholeDay(start, end)) {
        const bool universal = headers.actionUseUTC != 0;
        const bool acrossMidnight = end.SecondOfDay() < start.SecondOfDay();
        relevance = "( (" + UTF8ToStd(MakeTimeRelevance(start, true, universal).Ref()) +
                    (acrossMidnight ? " ) OR ( " : " ) AND ( ") +
                    UTF8ToStd(MakeTimeRelevance(end, false, universal).Ref()) + " ) )";
    }
    if (!headers.actionDayOfWeekConstraint.empty()) {
        if (!relevance.empty()) relevance += " AND ";
        relevance += "( " + Quoted(headers.actionDayOfWeekConstraint) +
                     " contains first 3 of (now as " + ZoneWord(headers) + " string) )";
    }
    if (relevance.empty()) return true;
    return Check(guard, relevance, failure);
}

bool TestStartTimeConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                             AutoUString<UTF8>& failure) {
    if (headers.actionStartTime.empty()) return true;
    return Check(guard,
                 std::string("(apparent registration server time > ") + ZoneWord(headers) +
                     " time " + Quoted(headers.actionStartTime) + ")",
                 failure);
}

bool TestActiveUserConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure) {
    const std::string& requirement = headers.actionActiveUserRequirement;
    if (requirement.empty() || requirement == "None") return true;
    if (requirement == "RequireUser") return Check(guard, "exists current user", failure);
    if (requirement == "RequireNoUser") return Check(guard, "not exists current user", failure);
    return Fail(cFalse, failure);
}

bool TestRetryCountConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure) {
    if (!headers.retryLimitPresent) return true;
    return Check(guard, "active count of action <= " + std::to_string(headers.actionRetryLimit),
                 failure);
}

bool TestRetryDelayConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                              AutoUString<UTF8>& failure) {
    constexpr char cNotStarted[] =
        "(active count of action = 0) OR (not exists active start time of action) OR ";
    const std::int64_t delay = headers.ActionRetryDelay().Microseconds();
    if (delay != 0) {
        const auto minutes = static_cast<std::uint64_t>(delay) / 60'000'000u;
        if (minutes > 4294967295u) return Fail(cFalse, failure);
        return Check(guard,
                     std::string(cNotStarted) + "((now - active start time of action) > (" +
                         std::to_string(minutes) + " * minute))",
                     failure);
    }
    if (headers.ActionRetryDelayIsAfterReboot())
        return Check(guard,
                     std::string(cNotStarted) +
                         "(boot time of operating system > active start time of action)",
                     failure);
    return true;
}

bool TestVUPRetryConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet&,
                            AutoUString<UTF8>&) {
    return EvaluateConstraint(guard, StdToUTF8Ref("active count of action = 0"));
}

bool TestTryCountConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet& headers,
                            AutoUString<UTF8>& failure) {
    if (!headers.tryLimitPresent) return true;
    const std::string limit =
        headers.actionTryLimit
            ? "first active count of action < " + std::to_string(headers.actionTryLimit) + ")"
            : std::string("true)");
    return Check(guard, "(active count of action > 0) OR (" + limit, failure);
}

bool TestActionDependencyConstraint(GuardReceiverBase&, const ActionGroupHeaderSet&,
                                    AutoUString<UTF8>&) {
    return true;
}

bool TestLockedConstraint(GuardReceiverBase& guard, const ActionGroupHeaderSet&,
                          AutoUString<UTF8>& failure) {
    return Check(guard, "(not locked of action lock state)", failure);
}

bool TestMinimumRequiredVersionConstraint(GuardReceiverBase& guard,
                                          const ActionGroupHeaderSet& headers,
                                          AutoUString<UTF8>& failure) {
    if (headers.minimumRequiredClientVersion.empty()) return true;
    return Check(guard,
                 "(version of client >= " + Quoted(headers.minimumRequiredClientVersion) + ")",
                 failure);
}

UILoginQueries UIChannelLogins() {
    return {ExistsUILocalLogin, ExistsUIRemoteLogin};
}

bool TestUserConstraint(const ActionGroupHeaderSet& headers, std::uint32_t& remoteConsoles,
                        bool& hasUserInterface, AutoUString<UTF8>& failure,
                        const UILoginQueries& logins) {
    const std::string& requirement = headers.actionActiveUserRequirement;
    const bool remote = headers.actionUIRemoteConsoles != 0;
    bool passes = false;
    if (requirement.empty() || requirement == "None") {
        passes = true;
    } else if (requirement == "RequireUser") {
        passes =
            !headers.actionUI1.empty() || logins.localLogin() || (remote && logins.remoteLogin());
    } else if (requirement == "RequireNoUser") {
        passes = !logins.localLogin() && (!remote || !logins.remoteLogin());
    }
    if (passes) return true;
    failure = Text(requirement);
    remoteConsoles = headers.actionUIRemoteConsoles;
    hasUserInterface = !headers.actionUI1.empty();
    return false;
}
