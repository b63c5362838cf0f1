// The background receiver: header collection, the routing of relevance clauses to the four
// guards, the three evaluation paths of StartBody (blocked, period, plain), side-lining and the
// skip optimisation, and the process-wide scheduling arithmetic.
#include "agent/sites/advice/EasyBackgroundReceiver.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToInterval.h"
#include "foundation/text/versions/WinVersion.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <string_view>

namespace {

// The floor of t / p in whole periods.
std::int64_t PeriodFloor(TimeInterval t, TimeInterval p) {
    return AdviceListReceiver::tfloor(t, p);
}

// Stored with a result that must not be reused: RunGuard takes it as no earlier result and
// evaluates the clause afresh.
constexpr InspectionFingerprint neutralFingerprint = InspectionFingerprint::Opaque();
// application/x-tarnel-ridezevi-analysis: an old-style analysis.
constexpr MIMEType oldStyleAnalysis{ActionContentType::ridezeviAnalysis};

} // namespace

// Scheduling state shared by all receivers of the process. ResetEvaluationTimes sets the two pass
// times and the spread, UpdateChangeTime sets the change time, and TimeToEvaluate reads all four.
TimeInterval EasyBackgroundReceiver::s_lastPass;
TimeInterval EasyBackgroundReceiver::s_thisPass;
TimeInterval EasyBackgroundReceiver::s_spreadAdjust;
TimeInterval EasyBackgroundReceiver::s_change;
// A stack along the nesting of messages: each of StartBody's three paths pushes the period that
// the message's children inherit, and ReceiveEnd pops it.
std::vector<TimeInterval> EasyBackgroundReceiver::s_childEvaluationPeriods;
// Runs parallel to the period stack. A true entry tells the children of a group header that the
// header lacked only their applicability to become relevant; BlockedPath acts on it.
std::vector<bool> EasyBackgroundReceiver::s_wouldBeRelevantStack;

// Any other text gives none, which EndField takes as "keep the present class".
SubsequentRelevanceState DetermineSubsequentRelevanceState(ConstData text) {
    if (text == ConstData("Targeting")) return SubsequentRelevanceState::targeting;
    if (text == ConstData("Expiration")) return SubsequentRelevanceState::expiration;
    if (text == ConstData("Failure")) return SubsequentRelevanceState::failure;
    if (text == ConstData("Applicability")) return SubsequentRelevanceState::applicability;
    return SubsequentRelevanceState::none;
}

// ---- Scheduling ----

void EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval lastPass, TimeInterval thisPass,
                                                  TimeInterval spreadAdjust) {
    s_lastPass = lastPass;
    s_thisPass = thisPass;
    s_spreadAdjust = spreadAdjust;
    // The bottom entry lets a top-level message inherit the default period. The change time is not
    // touched here.
    s_childEvaluationPeriods.clear();
    s_childEvaluationPeriods.push_back(defaultTimeInterval);
}

// Applies the shared pass times to one period; the overload below holds the arithmetic.
bool EasyBackgroundReceiver::TimeToEvaluate(TimeInterval period) {
    return TimeToEvaluate(period, s_lastPass, s_thisPass, s_spreadAdjust, s_change);
}

// Due when a period boundary lies between the last pass and this one, and the last change is not
// from a period before the last pass's. With p = 60, spread 0, last 130 and now 190, the periods
// are 2 and 3, so the clause is due if the change time is 120 or later. The spread shifts the
// boundaries: last 100 and now 140 fall in periods 1 and 2, but with a spread of 30 both fall in
// period 2 and nothing is due.
bool EasyBackgroundReceiver::TimeToEvaluate(TimeInterval p, TimeInterval last, TimeInterval now,
                                            TimeInterval spread, TimeInterval change) {
    // With a last pass of zero there is no earlier period to compare with, so everything is due.
    if (p < minimumTimeInterval || last == TimeInterval::Zero()) return true;
    const std::int64_t lastPeriod = PeriodFloor(last + spread, p);
    if (lastPeriod >= PeriodFloor(now + spread, p)) return false;
    return lastPeriod <= PeriodFloor(change + spread, p);
}

// A change stamped in the last pass's period or later is what lets TimeToEvaluate report a
// periodic clause as due.
void EasyBackgroundReceiver::UpdateChangeTime() {
    s_change = AdviceListReceiver::backgroundTimer.ElapsedTime();
}

// Only raises a too short period to the minimum; no common divisor is computed. After it,
// TimeToEvaluate's shortcut for short periods no longer applies.
void EasyBackgroundReceiver::Gcd(TimeInterval& period) {
    if (period < minimumTimeInterval) period = minimumTimeInterval;
}

// ---- Reading ----

EasyBackgroundReceiver::EasyBackgroundReceiver(ContentAdviceList& list, ResumeState& resume)
    : AdviceListReceiver(list), m_list(list), m_resume(resume),
      m_guard(BackgroundServices::Current().MakeGuard(AdviceListReceiver::context)),
      m_targetGuard(BackgroundServices::Current().MakeGuard(AdviceListReceiver::context)),
      m_failGuard(BackgroundServices::Current().MakeGuard(AdviceListReceiver::context)),
      m_expireGuard(BackgroundServices::Current().MakeGuard(AdviceListReceiver::context)) {}

EasyBackgroundReceiver::~EasyBackgroundReceiver() = default;

void EasyBackgroundReceiver::StartFile(MessageFile& file) {
    AdviceListReceiver::StartFile(file);
    // Side-lining needs a fingerprint from the whole file, so a reading resumed in the middle does
    // not qualify. Within a file the flag only ever goes from true to false.
    m_eligible = BackgroundServices::Current().SideLineOptimization() && m_resume.resumeOffset == 0;
    m_sideLinedState.Clear();
    // The greatest interval stands for "no accepted clause yet", so the first period met in
    // PeriodPath replaces it.
    m_shortestPeriod = TimeInterval::Greatest();
    s_wouldBeRelevantStack.clear();
}

// A file in which no relevance clause was accepted has no shortest period and gets the default.
TimeInterval EasyBackgroundReceiver::GetNextEvaluationTimeInterval0() const {
    return m_shortestPeriod == TimeInterval::Greatest() ? defaultTimeInterval : m_shortestPeriod;
}

// Finds where the file's last entry ends, which PeriodPath needs to tell whether anything follows
// a container. The file's entries are contiguous, so the walk stops at the first entry of another
// file; a file without entries leaves 0.
void EasyBackgroundReceiver::PrepareForOptimizations() {
    MessageFile& file = File();
    std::uint32_t index = m_list.StartFile(file);
    m_lastEntryEnd = 0;
    for (; index < m_list.Count() && &m_list[index].File() == &file; ++index)
        m_lastEntryEnd = m_list[index].GetRange().end;
}

void EasyBackgroundReceiver::ClearCaches(bool all) {
    m_guard->ClearCaches(all);
}

// A failed reset is logged and swallowed, so it does not stop the reading. A null prefix gives
// only a short entry: Start resets the guards before it has checked the advice index, and the
// longer text looks up the entry without a range check. Pass a prefix only once the index is known
// to be good.
void EasyBackgroundReceiver::ResetGuard(ContentGuard& guard, const char* prefix) {
    try {
        guard.Reset();
    } catch (...) {
        if (prefix == nullptr) {
            ContentLog::MakeEntry("Guard::Reset() failed in evaluation.");
            return;
        }
        std::string text = std::string(prefix) + "::Reset failed testing '";
        // The site's name is added only when the file's owner really is a Site.
        if (const Site* site = dynamic_cast<const Site*>(&File().Owner()))
            text += UTF8ToStd(site->Name());
        text += "' dravin " + std::to_string(m_list[AdviceListIndex()].DravinID());
        ContentLog::MakeEntry(text);
        BackgroundServices::Current().RelevanceResetFailed(text);
    }
}

void EasyBackgroundReceiver::ResetGuards() {
    for (ContentGuard* guard :
         {m_guard.get(), m_targetGuard.get(), m_failGuard.get(), m_expireGuard.get()})
        ResetGuard(*guard, nullptr);
}

// Drops what the previous message's header left, so that no field or clause flag leaks into the
// next message. StartBody has used a container's fields by the time a nested message starts.
void EasyBackgroundReceiver::Clear() {
    for (std::string* text :
         {&m_dravinId, &m_childPeriod, &m_period, &m_componentType, &m_classify, &m_reportCriteria,
          &m_successCriteria, &m_minimumVersion, &m_endTime, &m_includeInGroup, &m_siteContext})
        text->clear();
    m_minimumVersionSeen = false;
    m_tryLimit = m_retryLimit = m_offer = m_suppressReporting = m_useUTC = 0;
    m_tryDelay = TimeInterval::Zero();
    // A clause with no classification before it belongs to applicability and goes to the main
    // guard.
    m_class = SubsequentRelevanceState::applicability;
    m_guardResult = GuardResult();
    m_hasFields = m_hasRelevance = m_clauseAccepted = m_hasTargetClause = m_hasFailureClause =
        m_hasFailureClassClause = m_hasExpirationClause = false;
}

// Evaluation works on entries that are already in the list; it does not add them. The message
// being read must therefore match the entry at its index in both file and start position. A
// mismatch means that list and file are out of step, and the file is given up with
// MessageFileError.
void EasyBackgroundReceiver::Start(std::uint64_t position) {
    AdviceListReceiver::Start(position);
    if (const SiteMap* map = File().Owner().SiteMapEntry()) SiteMapHolder::SetCurrentSite(map);
    ResetGuards();
    Clear();
    const std::uint32_t index = AdviceListIndex();
    if (index >= m_list.Count()) {
        m_eligible = false;
        ContentLog::MakeEntry("MFE: advicelist index too big in EasyBackgroundReceiver::Start");
        throw MessageFileError(File());
    }
    // Set before any clause is read, so that inspectors can ask which message is being evaluated.
    m_list.SetCurrentEvaluationIndex(index);
    const MessageLocation& loc = m_list[index];
    if (&loc.File() != &File() || loc.Start() != position) {
        m_eligible = false;
        ContentLog::MakeEntry("MFE: wrong file or clock in EasyBackgroundReceiver::Start");
        throw MessageFileError(File());
    }
}

// Returns the receiver that takes the field's value: a text or number member, a guard for a
// clause, or one that ignores it.
DataReceiver& EasyBackgroundReceiver::StartField(std::uint64_t, ConstData name) {
    // Set even for a field that is then ignored. PlainPath lets only a message without any fields
    // pass its parent's child period on.
    m_hasFields = true;
    if (name == ConstData("content-type")) return ContentTypeField();
    struct TextField {
        std::string_view name;
        std::string EasyBackgroundReceiver::*text;
    };
    static constexpr TextField texts[] = {
        {"x-dravin-id", &EasyBackgroundReceiver::m_dravinId},
        {"x-action-component-type", &EasyBackgroundReceiver::m_componentType},
        {"x-report-criteria", &EasyBackgroundReceiver::m_reportCriteria},
        {"x-success-criteria", &EasyBackgroundReceiver::m_successCriteria},
        {"x-tarnel-minimum-required-client-version", &EasyBackgroundReceiver::m_minimumVersion},
        {"action-end-time", &EasyBackgroundReceiver::m_endTime},
        {"x-include-in-group-applicability", &EasyBackgroundReceiver::m_includeInGroup},
        {"site-context", &EasyBackgroundReceiver::m_siteContext},
        {"x-classify-subsequent-relevance", &EasyBackgroundReceiver::m_classify},
    };
    for (const TextField& field : texts) {
        if (!(name == ConstData(field.name))) continue;
        // The flag and not the text tells that a version was given, so an empty version field
        // still takes precedence over the parent in RouteRelevantWhen.
        if (field.text == &EasyBackgroundReceiver::m_minimumVersion) m_minimumVersionSeen = true;
        return m_text(this->*field.text);
    }
    // Under a parent that is not relevant StartBody takes the blocked path, which uses neither
    // period, so both period fields are ignored there.
    if (name == ConstData("x-relevance-child-evaluation-period"))
        return ParentIsRelevant() ? static_cast<DataReceiver&>(m_text(m_childPeriod))
                                  : DataReceiver::Ignore();
    if (name == ConstData("x-relevance-evaluation-period"))
        return ParentIsRelevant() ? static_cast<DataReceiver&>(m_text(m_period))
                                  : DataReceiver::Ignore();
    if (name == ConstData("action-try-limit")) return m_integer(m_tryLimit);
    if (name == ConstData("action-retry-limit")) return m_integer(m_retryLimit);
    if (name == ConstData("x-offer")) return m_integer(m_offer);
    if (name == ConstData("x-action-suppress-reporting")) return m_integer(m_suppressReporting);
    if (name == ConstData("action-use-utc")) return m_integer(m_useUTC);
    if (name == ConstData("action-try-delay")) return m_retryPeriod(m_tryDelay);
    // This clause only decides whether a failed message is still failed. Unlike a relevance clause
    // classified as Failure, it does not set m_hasFailureClassClause and so is no condition of
    // relevance.
    if (name == ConstData("x-failed-when")) {
        m_hasFailureClause = true;
        return *m_failGuard;
    }
    if (name == ConstData("x-relevant-when")) return RouteRelevantWhen();
    return DataReceiver::Ignore();
}

bool EasyBackgroundReceiver::C70FromVersion(bool parent70) const {
    if (parent70 || !m_minimumVersionSeen) return parent70;
    return WinVersionFromString(ConstData(m_minimumVersion)) >= WinVersion::FromParts({7, 0, 0, 0});
}

// Chooses the guard when the clause's field starts, so only header fields above the clause count.
// A component type, version or classification that follows it has no influence on its routing.
DataReceiver& EasyBackgroundReceiver::RouteRelevantWhen() {
    m_hasRelevance = true;
    const bool groupHeader = m_componentType == "Group Header";
    const bool subAction = m_componentType == "Group SubAction";
    bool parentGroup = false, parent70 = false;
    GetParentAttributes(parentGroup, parent70);
    // Here the message's own version decides when it is given; the parent's state serves only
    // without one.
    const bool c70 = m_minimumVersionSeen ? C70FromVersion(false) : parent70;
    // Notes which kinds of clause the message has as well as picking the guard; the later steps
    // ask these flags before they run a guard.
    const auto byClass = [this](bool countFailureClass) -> DataReceiver& {
        switch (m_class) {
        case SubsequentRelevanceState::targeting:
            m_hasTargetClause = true;
            return *m_targetGuard;
        case SubsequentRelevanceState::expiration:
            m_hasExpirationClause = true;
            return *m_expireGuard;
        case SubsequentRelevanceState::failure:
            m_hasFailureClause = true;
            // From here on the failure guard is also a condition of relevance, not just a test of
            // an earlier failure.
            if (countFailureClass) m_hasFailureClassClause = true;
            return *m_failGuard;
        default:
            return *m_guard;
        }
    };
    // Sub-actions keep their clauses even under a header that is not relevant, because the
    // header's own relevance depends on their applicability.
    if (ParentIsRelevant() || subAction) {
        // The message has a relevance clause but none is accepted, so PeriodPath returns before it
        // evaluates or reports anything.
        if (m_list[AdviceListIndex()].HasFlag(MessageFlag::inTrash)) return DataReceiver::Ignore();
        m_clauseAccepted = true;
        return byClass(true);
    }
    // StartBody tests targeting, failure and expiration before it decides that a message is
    // blocked, so these clauses are still needed here. Applicability clauses are dropped.
    if ((groupHeader || c70) && m_class != SubsequentRelevanceState::applicability &&
        m_class != SubsequentRelevanceState::none)
        return byClass(false);
    return DataReceiver::Ignore();
}

// A classification holds for all relevance clauses after it until the next one: after "Targeting",
// two clauses in a row both go to the target guard. Text that is not recognised leaves the class
// as it was.
void EasyBackgroundReceiver::EndField(std::uint64_t position) {
    AdviceListReceiver::EndField(position);
    if (m_classify.empty()) return;
    const SubsequentRelevanceState state = DetermineSubsequentRelevanceState(ConstData(m_classify));
    if (state != SubsequentRelevanceState::none) m_class = state;
    // Emptied so that the end of the next field does not apply the same classification again.
    m_classify.clear();
}

// The values that StartBody's steps share.
struct EasyBackgroundReceiver::Evaluation {
    Evaluation(MessageLocation& entry, std::uint32_t at) : loc(entry), index(at) {}
    MessageLocation& loc;
    std::uint32_t index;
    bool parentInGroup = false, parent70 = false, groupHeader = false, startOrEnd = false,
         subAction = false, isOrWas = false, hasTryDelay = false, wouldBeRelevant = false,
         c70 = false;
    bool failed = false, expired = false, customSuccess = false;
    // The first is the verdict of this evaluation, the second also counts targeting remembered in
    // the entry's flags. They differ when a message targeted earlier fails its target clause now:
    // it is not blocked, but it is not applicable either.
    bool targeted = false, targetedNow = false;
    InspectionFingerprint targetFingerprint = neutralFingerprint;
    // Set once the failure or the main guard has run for this message; later steps then reuse
    // e.failed or m_guardResult instead of running the clauses twice.
    bool failureTested = false, applicabilityTested = false;
    bool skip = false, applicable = false, becameApplicable = false;
    // Stays neutral unless an applicability test supplies one, so a result reached without that
    // test is not reused.
    InspectionFingerprint fingerprint = neutralFingerprint;
};

bool EasyBackgroundReceiver::IsActionSite() const {
    return File().Owner().IsActionSite();
}

// The common way to run a guard. Given a usable earlier result the guard tests against it;
// otherwise it evaluates afresh. The timer object covers the whole run, also when it ends in an
// exception.
GuardResult EasyBackgroundReceiver::RunGuard(ContentGuard& guard, MessageLocation& loc,
                                             const char* timer, const GuardResult* earlier) {
    const ClientContentEvaluationTimer timing(timer, loc);
    try {
        // The neutral fingerprint stands for no usable earlier result: evaluate afresh.
        if (earlier && earlier->fingerprint != neutralFingerprint)
            guard.Test(*earlier);
        else
            guard.TestFingerprinted();
        return guard.Result();
    } catch (const InspectorInterruption&) {
        // An interruption says nothing about the clause, so it must leave here and not become a
        // "not relevant" result. Keep this handler ahead of the broader one.
        throw;
    } catch (const DebuggableException&) {
        // A clause that cannot be parsed or evaluated makes its message not relevant; it does
        // not fail the file, whose other messages still count. The neutral fingerprint has it
        // evaluated again next time.
        return GuardResult{false, false, neutralFingerprint};
    }
}

// For clauses of which only the verdict counts: no earlier result is used, and m_guardResult is
// left alone.
bool EasyBackgroundReceiver::TestGuard(ContentGuard& guard, MessageLocation& loc,
                                       const char* timer) {
    return RunGuard(guard, loc, timer, nullptr).relevant;
}

// `result` goes in as the earlier result and comes back as the new one. The copy in m_guardResult
// is what DetermineApplicability and ClauseRelevance read when the main guard has already run.
void EasyBackgroundReceiver::EvaluateGuard(GuardResult& result, ContentGuard& guard,
                                           MessageLocation& loc, const char* timer) {
    result = RunGuard(guard, loc, timer, &result);
    m_guardResult = result;
}

// Collects the fingerprints on which the file's side-lining rests. `result` matters for containers
// only: a relevant one adds nothing, since its children are evaluated themselves. A leaf or group
// header that has ever been relevant, a fingerprint that seems changed or a full state ends the
// file's eligibility.
void EasyBackgroundReceiver::UpdateEligible(bool groupHeader, bool result, MessageLocation& loc,
                                            const InspectionFingerprint& fingerprint) {
    if (!m_eligible) return;
    const bool leafOrHeader = IgnoreBody() || groupHeader;
    if (!leafOrHeader && result) return;
    if ((leafOrHeader && loc.HasFlag(MessageFlag::beenRelevant)) ||
        !Fingerprint_Seems_Unchanged(&fingerprint, AdviceListReceiver::context) ||
        m_sideLinedState.Count() >= SideLinedState::cMaxSideLinedPrints) {
        m_eligible = false;
        return;
    }
    try {
        m_sideLinedState.AddInspectorFingerPrint(fingerprint);
    } catch (const SideLinedStateTooManyFingerprints&) {
        m_eligible = false;
    }
}

// Settles whether the message is targeted, now and by its history; FailureAndExpiration runs only
// for a targeted one.
void EasyBackgroundReceiver::Targeting(Evaluation& e) {
    if (m_hasTargetClause) {
        const GuardResult target =
            RunGuard(*m_targetGuard, e.loc, "Background Evaluation Target Test", nullptr);
        e.targeted = target.relevant;
        e.targetFingerprint = target.fingerprint;
        ResetGuard(*m_targetGuard, "targetGuard");
    }
    const bool beenTargeted = e.loc.HasFlag(MessageFlag::beenTargeted);
    if (!beenTargeted && e.targeted) {
        UpdateEligible(e.groupHeader, e.targeted, e.loc, e.targetFingerprint);
        e.targetedNow = true;
    } else if ((e.groupHeader || e.c70) && !m_hasTargetClause) {
        // Group headers and c70 content need no target clause to count as targeted. Other content
        // without one keeps e.targeted false, which is why the tests elsewhere ask for
        // m_hasTargetClause first.
        e.targetedNow = e.targeted = true;
    } else {
        e.targetedNow = beenTargeted;
    }
}

void EasyBackgroundReceiver::FailureAndExpiration(Evaluation& e) {
    // Copies the state, so that the notation reference is released before any clause runs.
    const ActionState state = [&] {
        NotationReference notation(e.loc);
        return notation->GetActionState();
    }();
    // For a group header with an active line, or a c70 action that the action manager is
    // interested in or whose flag bit 0x0002 is set, the stored failure is kept without a test.
    const bool skipFailure =
        (e.groupHeader && state.m_lastActiveLineNumber != 0) ||
        (e.c70 && (ActionManagerServices::Current().IsActionOfInterest(e.index) ||
                   (state.m_actionFlags & 0x0002) != 0));
    if (e.failed && !skipFailure) {
        if (m_hasFailureClause) {
            e.failed = TestGuard(*m_failGuard, e.loc, "Background Evaluation Failure Test");
            e.failureTested = true;
        } else if (!(e.c70 && e.groupHeader)) {
            // Under this criterion the message is still failed as long as its own relevance
            // clauses hold. Under other criteria, without a failure clause, the failure stands.
            if (m_successCriteria == "OriginalRelevance") {
                GuardResult previous{e.loc.HasFlag(MessageFlag::relevant), false,
                                     e.loc.Fingerprint()};
                EvaluateGuard(previous, *m_guard, e.loc, "Background Failure Determination");
                e.failed = previous.relevant;
                // Saves DetermineApplicability and ClauseRelevance a second run; they read
                // m_guardResult.
                e.applicabilityTested = true;
            }
        } else {
            // A c70 group header without a failure clause of its own stays failed while any of its
            // children is.
            e.failed = m_list.AnyChildFailed(e.index);
        }
        // The failure has just been cleared. With a retry delay this makes DetermineApplicability
        // withhold applicability from an action that has already been active.
        if (!e.failed && e.c70 && m_successCriteria == "CustomRelevance" && e.hasTryDelay)
            e.customSuccess = true;
    }
    if (m_hasExpirationClause) {
        // The clause states when the message is still current, so false means expired. A clause
        // that cannot be evaluated gives false as well and therefore also expires the message.
        e.expired = !TestGuard(*m_expireGuard, e.loc, "Background Evaluation Expire Test");
        ResetGuard(*m_expireGuard, "expireGuard");
    } else if (e.c70 && !m_endTime.empty()) {
        // The end time counts only for c70 content without an expiration clause.
        e.expired = BackgroundServices::Current().IsExpired(m_endTime, m_useUTC != 0);
    }
}

// Works out e.applicable and e.becameApplicable from tries, retries, targeting, expiration and the
// clauses. Must run before NewRelevance, which also reads e.skip.
void EasyBackgroundReceiver::DetermineApplicability(Evaluation& e) {
    NotationReference notation(e.loc);
    const ActionState& state = notation->GetActionState();
    e.skip = e.groupHeader ? state.m_lastActiveLineNumber != 0
                           : ActionManagerServices::Current().IsActionOfInterest(e.index);
    // While the action is in progress nothing is tested, and both results keep the values the
    // caller gave them: false from StartBody, the stored flags from BlockedPath.
    if (e.skip) return;
    // The first activation is not a retry: with a retry limit of 2 the active count must reach 3.
    // Group members are not limited one by one.
    const bool retriesDone = !e.parentInGroup && state.m_activeCount > m_retryLimit &&
                             !(m_offer != 0 && OfferManagerServices::Current().VUPV3());
    // Bit 0x0800 of the action flags mirrors retriesDone. The writable notation is asked for only
    // when the bit has to change.
    if (retriesDone != ((state.m_actionFlags & 0x0800) != 0)) {
        ActionState& writable = notation.Set()->GetActionState();
        writable.m_actionFlags =
            retriesDone ? (writable.m_actionFlags | 0x0800) : (writable.m_actionFlags & ~0x0800);
    }
    // A try limit of 0 means no limit. The last try still has its retries: with a try limit of 3,
    // a retry limit of 2 and a first-active count of 3, an active count of 1 is not exhausted, an
    // active count of 3 is.
    const bool triesExhausted = !e.parentInGroup && m_tryLimit != 0 &&
                                state.m_firstActiveCount >= m_tryLimit &&
                                (retriesDone || state.m_activeCount == 0);
    bool ok = true;
    if (state.m_activeCount != 0 && e.customSuccess) {
        ok = false;
    } else if (m_hasFailureClassClause) {
        if (e.failureTested) {
            ok = e.failed;
        } else {
            e.failureTested = true;
            ok = TestGuard(*m_failGuard, e.loc, "Background Evaluation Failure Relevance Test");
        }
    }
    if (ok && m_hasRelevance) {
        if (!e.applicabilityTested) {
            e.applicabilityTested = true;
            GuardResult previous{e.loc.HasFlag(MessageFlag::relevant), false, e.loc.Fingerprint()};
            EvaluateGuard(previous, *m_guard, e.loc, "Background Evaluation");
        }
        ok = m_guardResult.relevant;
        // While the failure stands the fingerprint stays neutral, so that the next evaluation does
        // not rest on this result.
        if (!e.failed) e.fingerprint = m_guardResult.fingerprint;
    }
    e.applicable = !triesExhausted && !e.expired && e.targeted && ok;
    // True only on the change from not applicable to applicable, with room for one more try: under
    // a try limit of 3, a first-active count of 2 passes and 3 does not.
    e.becameApplicable = !e.loc.HasFlag(MessageFlag::relevant) &&
                         (m_tryLimit == 0 || state.m_firstActiveCount + 1u <= m_tryLimit) &&
                         !e.loc.HasFlag(MessageFlag::applicable) && e.applicable;
}

// Turns applicability into relevance. A relevant message keeps its state by rules of its own; one
// that is not relevant needs a change to applicable and must have waited out its retry delay.
bool EasyBackgroundReceiver::NewRelevance(Evaluation& e) {
    const bool wasRelevant = e.loc.HasFlag(MessageFlag::relevant);
    NotationReference notation(e.loc);
    const ActionState& state = notation->GetActionState();
    if (wasRelevant) {
        // Before the first activation relevance simply follows applicability. Afterwards an action
        // in progress stays relevant, and one that has run stays relevant only while it is
        // applicable and failed.
        if (state.m_activeCount == 0) return e.applicable;
        if (e.skip) return true;
        if (!e.applicable) return false;
        return e.failed;
    }
    const Instant now = Instant::Now();
    const Instant dateFalse = notation->DateFalse();
    // With a delay of one hour and a message that turned false at 10:00, it is held back up to and
    // including 11:00. A clock set to before that date also counts as within the delay.
    // Sub-actions do not wait.
    const bool inDelay = !e.subAction && !e.skip && state.m_firstActiveCount > 0 &&
                         m_tryDelay != TimeInterval::Zero() && dateFalse != Instant() &&
                         (now < dateFalse || now - dateFalse <= m_tryDelay);
    if (inDelay || !e.applicable) return false;
    if (!e.groupHeader) {
        const bool result = e.becameApplicable;
        // The change has been used up by becoming relevant. A sub-action keeps it, because its
        // group header looks for it in the children.
        if (result && !e.subAction) e.becameApplicable = false;
        return result;
    }
    // The header is read before its children, so this judges them by the flags they have from
    // earlier evaluations. Either the header has just become applicable with its children already
    // satisfied, or the children have just become so.
    const bool relevant = (e.becameApplicable && m_list.ChildApplicabilitySatisfied(e.index)) ||
                          m_list.ChildApplicabilityBecameSatisfied(e.index);
    if (relevant && !e.subAction) e.becameApplicable = false;
    // Tells the children, through the stack, that one of them becoming applicable can still make
    // this header relevant in the same pass.
    if (!relevant) e.wouldBeRelevant = true;
    if (e.c70) m_list.ClearAllChildApplicable(e.index);
    return relevant;
}

// The braces fill EvaluationOutcome by position and all its fields are bool, so a changed order
// would compile unnoticed. Keep it as targeted, failed, expired, applicable, becameApplicable.
void EasyBackgroundReceiver::Advise(Evaluation& e, bool relevant,
                                    const InspectionFingerprint& fingerprint) {
    m_list.EasyBackgroundAdvice(
        File(), e.index, relevant, fingerprint, e.groupHeader || e.parentInGroup, e.c70,
        {e.targetedNow, e.failed, e.expired, e.applicable, e.becameApplicable});
}

// Handles a message that may not become relevant by itself: its parent is not relevant, it is a
// group's start or end action, it has expired, or it is not targeted. The one exception is a
// sub-action that completes its waiting group header.
void EasyBackgroundReceiver::BlockedPath(Evaluation& e) {
    s_childEvaluationPeriods.push_back(defaultTimeInterval);
    // Under this criterion a message that is not relevant counts as targeted only if it has been
    // relevant before.
    if (e.isOrWas) e.targetedNow = e.targetedNow && e.loc.HasFlag(MessageFlag::beenRelevant);
    // Stored values stand in case applicability is not determined below or is skipped.
    e.applicable = e.loc.HasFlag(MessageFlag::applicable);
    e.becameApplicable = e.loc.HasFlag(MessageFlag::becameApplicable);
    bool relevant = false;
    if ((e.subAction || e.c70) && !e.expired) {
        const bool wasBecame = e.loc.HasFlag(MessageFlag::becameApplicable);
        DetermineApplicability(e);
        // The header was read earlier in this pass and lacked only its children's applicability,
        // so it is made relevant from here together with this sub-action. The parent is found by
        // distance: index 12 with distance 2 gives entry 10. A distance of 0 means that there is
        // no parent.
        if (e.becameApplicable && !wasBecame && e.subAction && e.wouldBeRelevant &&
            e.loc.ParentDistance() != 0 && e.loc.HasFlag(MessageFlag::includeApplicability)) {
            const std::uint32_t parentIndex = e.index - e.loc.ParentDistance();
            MessageLocation& parent = m_list[parentIndex];
            if (parent.HasFlag(MessageFlag::becameApplicable)) parent.SetBecameApplicable(false);
            if (!parent.HasFlag(MessageFlag::relevant)) parent.SetRelevant(true, parentIndex, 0);
            relevant = true;
        }
    }
    Advise(e, relevant, neutralFingerprint);
    // Members of a group are left out; their header stands for them in the side-lining.
    if (e.groupHeader || !e.parentInGroup)
        UpdateEligible(e.groupHeader, e.targetedNow, e.loc, neutralFingerprint);
}

// Only an empty field falls back; any other text must be an interval that TextToInterval can read.
TimeInterval EasyBackgroundReceiver::HeaderPeriod(const std::string& text,
                                                  TimeInterval fallback) const {
    return text.empty() ? fallback : TextToInterval(ConstData(text));
}

// The relevance of a message that is not c70 content or a group header, from its clauses.
bool EasyBackgroundReceiver::ClauseRelevance(Evaluation& e) {
    bool relevant = true;
    if (m_hasFailureClassClause) {
        relevant = e.failureTested ? e.failed
                                   : TestGuard(*m_failGuard, e.loc,
                                               "Background Evaluation Failure Relevance Test");
    }
    // Without a target clause e.targeted is false for this kind of content, so the clause's
    // presence has to be checked too.
    if (m_hasTargetClause && !e.targeted) relevant = false;
    if (relevant) {
        if (!e.applicabilityTested) {
            // The stored flag and fingerprint form the earlier result that the guard may build on.
            GuardResult previous{e.loc.HasFlag(MessageFlag::relevant), false, e.loc.Fingerprint()};
            EvaluateGuard(previous, *m_guard, e.loc, "Background Evaluation");
            e.applicabilityTested = true;
        }
        relevant = m_guardResult.relevant;
        e.fingerprint = m_guardResult.fingerprint;
    }
    return relevant;
}

// Evaluates a message with relevance clauses when its period is due. The child period must be
// pushed before the first return, because ReceiveEnd pops one for each message.
void EasyBackgroundReceiver::PeriodPath(Evaluation& e, std::uint64_t position) {
    // The enclosing message's child period serves both as this message's own period and as its
    // children's. Under a parent giving 1 hour, a message with only its own period of 15 minutes
    // runs every 15 minutes while its children keep 1 hour.
    const TimeInterval inherited =
        s_childEvaluationPeriods.empty() ? defaultTimeInterval : s_childEvaluationPeriods.back();
    s_childEvaluationPeriods.push_back(HeaderPeriod(m_childPeriod, inherited));
    TimeInterval period = HeaderPeriod(m_period, inherited);
    Gcd(period);
    if (!m_clauseAccepted) return;
    // Counted even when the message is not due now, since the file's next evaluation time depends
    // on it.
    if (period < m_shortestPeriod) m_shortestPeriod = period;
    const bool due = TimeToEvaluate(period);
    // While resuming, bodies up to the offset are passed over. The first one beyond it ends the
    // resuming by setting the offset to 0.
    if (m_resume.resumeOffset >= position) return;
    if (m_resume.resumeOffset != 0) {
        BackgroundServices::Current().DebugLog(BackgroundEvent::resumeAtOffset, {}, {}, position);
        m_resume.resumeOffset = 0;
        m_eligible = false;
    }
    const bool container = !IgnoreBody();
    // A relevant container is evaluated even when not due, because its result governs its
    // children. A message left out here gives no fingerprint, so the file can no longer be
    // side-lined.
    if (!(container && e.loc.HasFlag(MessageFlag::relevant)) && !due) {
        m_eligible = false;
        return;
    }
    bool relevant;
    if (e.groupHeader || e.c70) {
        DetermineApplicability(e);
        // A message that has just become applicable is evaluated afresh next time.
        if (e.becameApplicable) e.fingerprint = neutralFingerprint;
        relevant = NewRelevance(e);
    } else {
        relevant = ClauseRelevance(e);
    }
    if (e.isOrWas && !relevant)
        e.targetedNow = e.targetedNow && e.loc.HasFlag(MessageFlag::beenRelevant);
    Advise(e, relevant, e.fingerprint);
    // Comes after Advise, so that the test of the entry's flags sees them with this result
    // applied.
    if (e.groupHeader || !e.parentInGroup)
        UpdateEligible(e.groupHeader, relevant, e.loc, e.fingerprint);
    ResetGuard(*m_guard, "guard");
    // A container that ends after the last entry encloses the rest of the file. If it ends at 1000
    // and the last entry at 990, nothing outside it follows and reading can stop; if another
    // message runs to 1200, reading must go on. A c70 group header is exempt, since its
    // sub-actions are examined even when it is not relevant.
    if (!relevant && container && m_lastEntryEnd < e.loc.GetRange().end &&
        !(e.groupHeader && e.c70))
        SkipRestOfFile(e.index, e.loc);
    if (ContentType().Type() == oldStyleAnalysis && IsActionSite() && relevant)
        m_list.MarkForAnalysis(e.index);
}

// The entries from here on will not be read, so their relevance is withdrawn here instead. Does
// not return: SkipMessageFile ends the reading of the file.
void EasyBackgroundReceiver::SkipRestOfFile(std::uint32_t index, const MessageLocation& loc) {
    MessageFile& file = loc.File();
    for (std::uint32_t i = index; i < m_list.Count() && &m_list[i].File() == &file; ++i) {
        MessageLocation& entry = m_list[i];
        if (!entry.HasFlag(MessageFlag::relevant)) continue;
        entry.SetRelevant(false, i, 0);
        // A leaf or group leader that has just lost its relevance keeps the file from being
        // side-lined.
        if (m_list.IsLeafOrGroupLeader(entry, i)) m_eligible = false;
    }
    throw SkipMessageFile();
}

// Without a relevance clause a message is relevant by default; only a failure or target clause, or
// the applicability rules of headers and c70 content, can change that.
void EasyBackgroundReceiver::PlainPath(Evaluation& e) {
    TimeInterval childPeriod = defaultTimeInterval;
    // Only a message with no header fields at all hands its parent's child period on; with any
    // field the default applies unless it names a child period.
    if (!m_hasFields && !s_childEvaluationPeriods.empty())
        childPeriod = s_childEvaluationPeriods.back();
    childPeriod = HeaderPeriod(m_childPeriod, childPeriod);
    s_childEvaluationPeriods.push_back(childPeriod);
    if (!m_period.empty()) {
        TimeInterval period = HeaderPeriod(m_period, childPeriod);
        Gcd(period);
    }
    // There is no clause and so no fingerprint that would show when this leaf or header has to be
    // looked at again.
    if (IgnoreBody() || e.groupHeader) m_eligible = false;
    bool relevant = true;
    if (e.groupHeader || e.c70) {
        DetermineApplicability(e);
        relevant = NewRelevance(e);
    } else {
        if (m_hasFailureClassClause)
            relevant = e.failureTested ? e.failed
                                       : TestGuard(*m_failGuard, e.loc,
                                                   "Background Evaluation Failure Relevance Test");
        if (m_hasTargetClause && !e.targeted) relevant = false;
    }
    Advise(e, relevant, neutralFingerprint);
    if (ContentType().Type() == oldStyleAnalysis && IsActionSite() && !m_dravinId.empty() &&
        ConstDataToUint64(ConstData(m_dravinId)) != 0) {
        // This message's own child period is already on top of the stack, so the inherited one
        // lies just below: with default, 1 hour and 15 minutes on the stack, 1 hour is used.
        const TimeInterval inherited =
            s_childEvaluationPeriods.size() > 1
                ? s_childEvaluationPeriods[s_childEvaluationPeriods.size() - 2]
                : defaultTimeInterval;
        TimeInterval period = HeaderPeriod(m_period, inherited);
        Gcd(period);
        if (TimeToEvaluate(period)) m_list.MarkForAnalysis(e.index);
    }
}

// Runs once the header is complete. Targeting comes first, then failure and expiration, since the
// choice of path depends on them; each path reports its own result to the list.
LineReceiver& EasyBackgroundReceiver::StartBody(std::uint64_t position) {
    LineReceiver& lines = AdviceListReceiver::StartBody(position);
    const std::uint32_t index = AdviceListIndex();
    MessageLocation& loc = m_list[index];
    if (!m_dravinId.empty()) {
        const std::uint64_t id = ConstDataToUint64(ConstData(m_dravinId));
        // The id in the message's header takes precedence over the one in the list.
        if (id != loc.DravinID()) {
            const std::uint64_t old = loc.DravinID();
            loc.SetDravinID(id);
            ContentLog::MakeEntry("Corrected DravinID from " + std::to_string(old) + " to " +
                                  std::to_string(id));
        }
    }
    Evaluation e(loc, index);
    GetParentAttributes(e.parentInGroup, e.parent70);
    e.groupHeader = m_componentType == "Group Header";
    e.startOrEnd = m_componentType == "Group EndAction" || m_componentType == "Group StartAction";
    e.subAction = m_componentType == "Group SubAction";
    e.isOrWas = m_reportCriteria == "IsOrWasRelevant";
    e.hasTryDelay = m_tryDelay != TimeInterval::Zero();
    // A group header starts with false and sets its own value in NewRelevance; other messages take
    // over that of their container.
    e.wouldBeRelevant =
        !s_wouldBeRelevantStack.empty() && !e.groupHeader && s_wouldBeRelevantStack.back();
    e.c70 = C70FromVersion(e.parent70);

    if (e.groupHeader && !IgnoreBody() && !loc.HasFlag(MessageFlag::multiActionGroup)) {
        ContentLog::MakeEntry("MFE: wrong group in EasyBackgroundReceiver::StartBody");
        throw MessageFileError(File());
    }
    const bool leaf = loc.HasFlag(MessageFlag::leaf);
    // This and the next three steps only ever raise flags on the entry and leave one that is
    // already set alone.
    if (e.c70 && leaf && !loc.HasFlag(MessageFlag::actionContent70)) loc.SetActionContent70(true);
    if (m_offer == 1 && !loc.HasFlag(MessageFlag::offer)) loc.SetOffer(true);
    // c70 content counts towards its group unless the field says "false" in any case; a missing
    // field includes it.
    if (e.c70 && !Ascii::EqualIgnoringCase(ConstData(m_includeInGroup), ConstData("false")) &&
        !loc.HasFlag(MessageFlag::includeApplicability))
        loc.SetIncludeApplicability(true);
    if (m_suppressReporting == 1 && !loc.HasFlag(MessageFlag::suppressReporting))
        loc.SetSuppressReporting(true);
    e.failed = loc.HasFlag(MessageFlag::failed);
    e.expired = loc.HasFlag(MessageFlag::expired);

    // A named object, so that it lasts until StartBody returns and covers all clauses evaluated
    // below.
    const NewEvaluationContext siteContext{ConstData(m_siteContext)};
    Targeting(e);
    if (e.targetedNow) FailureAndExpiration(e);
    // A message that is not targeted is blocked only if it has a target clause; without one,
    // missing targeting does not matter.
    const bool blocked =
        !ParentIsRelevant() || e.startOrEnd || e.expired || (!e.targetedNow && m_hasTargetClause);
    if (blocked)
        BlockedPath(e);
    else if (m_hasRelevance)
        PeriodPath(e, position);
    else
        PlainPath(e);
    // Pushed last because the paths may still set the value.
    s_wouldBeRelevantStack.push_back(e.wouldBeRelevant);
    return lines;
}

// Undoes the two pushes of the message's StartBody, so the enclosing message's values are on top
// again for its next child.
void EasyBackgroundReceiver::ReceiveEnd(std::uint64_t position) {
    if (!s_childEvaluationPeriods.empty()) s_childEvaluationPeriods.pop_back();
    if (!s_wouldBeRelevantStack.empty()) s_wouldBeRelevantStack.pop_back();
    AdviceListReceiver::ReceiveEnd(position);
    // The offset is kept in 32 bits. A position beyond that raises an exception before the offset
    // reached is changed, instead of being cut off.
    if (position > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
    m_resume.offsetReached = static_cast<std::uint32_t>(position);
    const std::uint32_t index = AdviceListIndex();
    if (index < m_list.Count() && !m_list[index].HasFlag(MessageFlag::beenReceived))
        m_list[index].SetBeenReceived();
}
