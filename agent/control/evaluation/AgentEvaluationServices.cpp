/*
 * Connects evaluation scheduling to the agent's singletons: most calls go straight to the advice
 * pool, the advice list, the options manager or the control manager, looked up anew at each call.
 * Sites are handed out as wrapper objects owned by m_sites, which Sites() rebuilds and EntryOf
 * extends. Pacing calls go to the interrupter port and the CPU budget, both optional and not
 * owned, and each of those calls has a defined result without them.
 */
#include "agent/control/evaluation/AgentEvaluationServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationLogLines.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"

#include "files/storage/StoragePath.h"

#include <utility>

namespace {

// The work slice of background evaluation before the interrupter port is plugged in.
const TimeInterval cWorkTimeWithoutPort(10000);

} // namespace

// A subscribed site for the scheduling and for the options manager's lock of sites.
class AgentEvaluationServices::SiteEntry : public EvaluatedSite, public LockSiteView {
public:
    // Holds only a reference, so the site must outlive the entry.
    explicit SiteEntry(Site& site) : site(site) {}

    bool IsActionSite() const override { return site.IsActionSite(); }
    bool Evaluated() const override { return site.m_evaluate; }
    void StoreEvaluated(bool evaluate) override {
        // An unchanged mark must not flag the site as changed or move its unprocessed content.
        if (evaluate == site.m_evaluate) return;
        site.m_changed = true;
        // This runs before the assignment below, so the site still carries its old mark while its
        // content is moved for the new one.
        site.MoveUnprocessedForMark(evaluate);
        site.m_evaluate = evaluate;
    }
    // The entry passes itself as the LockSiteView, so the options manager decides from the address
    // and the two site kinds reported below.
    bool Locked() const override { return OptionsManager::The().IsLockedSite(*this); }
    bool WasLocked() const override { return OptionsManager::The().WasLockedSite(*this); }
    // Each file is due at its next pass: background evaluation starts its period again.
    void ReevaluateAllFiles() override {
        for (MessageFileLoop file(&site); file; ++file)
            file->m_resetPeriod = true;
    }

    URL SiteURL() const override { return site.m_siteLocator; }
    bool IsActionSiteFamily() const override { return site.IsActionSite(); }
    bool IsCustomSite() const override { return site.IsCustomSite(); }

    // Gives access to the wrapped site so that EntryOf can compare identities by address.
    const Site& Of() const { return site; }

private:
    Site& site;
};

AgentEvaluationServices::AgentEvaluationServices() = default;
AgentEvaluationServices::~AgentEvaluationServices() = default;

// Reads and clears the request in one step, so each raised request is reported once; several
// raised before a call count as one.
bool AgentEvaluationServices::TakeProcessingActionRequest() {
    return std::exchange(m_processingActionRequest, false);
}

bool AgentEvaluationServices::AtFirstSite() {
    return AdvicePool::The().BackGroundAdviceEvaluationAtFirstSite();
}
bool AgentEvaluationServices::BackgroundStopped() {
    return AdvicePool::The().BackGroundAdviceEvaluationStopped();
}
void AgentEvaluationServices::StopIdle() {
    AdvicePool::The().StopIdle();
}
void AgentEvaluationServices::StartIdle() {
    AdvicePool::The().StartIdle();
}
void AgentEvaluationServices::ResetResumeState() {
    AdvicePool::The().ResetResumeState();
}
void AgentEvaluationServices::DoBackgroundEvaluation(TimeInterval budget) {
    AdvicePool::The().DoBackgroundAdviceEvaluation(budget);
}
// The timer is a static member of AdviceListReceiver, so this is one running total and not a time
// per site or per caller.
TimeInterval AgentEvaluationServices::BackgroundElapsed() {
    return AdviceListReceiver::backgroundTimer.ElapsedTime();
}
void AgentEvaluationServices::UpdateChangeTime() {
    EasyBackgroundReceiver::UpdateChangeTime();
}

// Each call destroys the entries of the previous one, so pointers from an earlier call, or from
// MessageEntry, must not be used after it. The returned pointers are owned by m_sites and follow
// the order of the site list.
std::vector<EvaluatedSite*> AgentEvaluationServices::Sites() {
    m_sites.clear();
    std::vector<EvaluatedSite*> sites;
    for (Site* site = Site::m_list; site; site = site->Next()) {
        m_sites.push_back(std::make_unique<SiteEntry>(*site));
        sites.push_back(m_sites.back().get());
    }
    return sites;
}

// Finds the wrapper by the site's address and adds one for a site that the last Sites() call did
// not cover. Growing the vector moves only the owning pointers, so entries already handed out stay
// valid.
AgentEvaluationServices::SiteEntry& AgentEvaluationServices::EntryOf(Site& site) {
    for (const auto& entry : m_sites)
        if (&entry->Of() == &site) return *entry;
    m_sites.push_back(std::make_unique<SiteEntry>(site));
    return *m_sites.back();
}

std::uint32_t AgentEvaluationServices::MessageCount() {
    return AdviceList::TheAdviceList().Count();
}

// Gives false for an entry that is neither a leaf nor a group leader, and then both outputs hold
// null and false. A true result can still come with a null site, when the file's owner is not a
// Site, so callers must test the pointer.
bool AgentEvaluationServices::MessageEntry(std::uint32_t index, EvaluatedSite*& site,
                                           bool& relevant) {
    AdviceList& list = AdviceList::TheAdviceList();
    MessageLocation& location = list[index];
    site = nullptr;
    relevant = false;
    if (!list.IsLeafOrGroupLeader(location, index)) return false;
    if (auto* owner = dynamic_cast<Site*>(&location.File().Owner())) site = &EntryOf(*owner);
    // Relevance is one flag bit of the location; the other bits are not looked at.
    relevant = location.HasFlag(static_cast<MessageFlags>(0x8));
    return true;
}

void AgentEvaluationServices::WithdrawRelevance(std::uint32_t index) {
    AdviceList::TheAdviceList()[index].SetRelevant(false, index, 2);
}

// Evaluates nothing itself: it overwrites the entry's stored fingerprint with fixed values and
// leaves the work to later background evaluation.
void AgentEvaluationServices::ForceReevaluation(std::uint32_t index) {
    InspectionFingerprint print;
    print.path = 0;
    print.sum = 1;
    print.bits = 1;
    print.check = 1;
    AdviceList::TheAdviceList()[index].SetFingerprint(print);
}

bool AgentEvaluationServices::LockEnabled() {
    return OptionsManager::The().IsLockedSiteEnabled();
}

// Returns a copy of the current options, so a later change of an option shows only in the next
// call.
EvaluationSettings AgentEvaluationServices::Settings() {
    const OptionsManager& options = OptionsManager::The();
    EvaluationSettings settings;
    settings.sleepIdle = options.GetSleepIdle();
    settings.workIdle = options.GetWorkIdle();
    settings.sleepNormal = options.GetSleepNormal();
    settings.workNormal = options.GetWorkNormal();
    settings.sleepUI = options.GetSleepUI();
    settings.workUI = options.GetWorkUI();
    settings.sleepFastHashVerify = options.GetSleepFastHashVerify();
    settings.workFastHashVerify = options.GetWorkFastHashVerify();
    settings.interruptSeconds = options.GetInterruptSeconds();
    settings.entitlement = options.GetEntitlement();
    settings.useCpuTime = options.GetUseCpuTime();
    settings.slowTrickleSleep = options.GetSlowTrickleSleep();
    return settings;
}

// The number is cast without a range check, so the speed values of the caller and of
// OptionsManager::EvaluationSpeed have to agree.
void AgentEvaluationServices::SetEvaluationSpeed(std::uint32_t speed) {
    OptionsManager::The().SetEvaluationSpeed(static_cast<OptionsManager::EvaluationSpeed>(speed));
}
bool AgentEvaluationServices::HighPriorityActive() {
    return OptionsManager::The().GetHighPriorityActive();
}
void AgentEvaluationServices::SetHighPriorityActive(bool active) {
    OptionsManager::The().SetHighPriorityActive(active);
}

// Without a port the values are not kept; a port plugged in later gets them at the next change of
// mode.
void AgentEvaluationServices::SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                                     std::uint32_t interruptMs,
                                                     std::uint32_t entitlement, bool useCpuTime) {
    if (m_port)
        m_port->SetInterruptSleepTimes(sleepMs, workMs, interruptMs, entitlement, useCpuTime);
}
// The fallback of 10000 microseconds is 10 ms per slice.
TimeInterval AgentEvaluationServices::WorkTime() {
    return m_port ? m_port->WorkPerSlice() : cWorkTimeWithoutPort;
}
void AgentEvaluationServices::SetTrickle(bool on) {
    if (m_port) m_port->SetTrickle(on);
}

// The value is remembered even without a port. The port takes microseconds, so 250 ms become
// 250000. Widening before the multiplication matters: 5000000 times 1000 would not fit in 32 bits.
void AgentEvaluationServices::SetSleepMultiplier(std::uint32_t multiplier) {
    m_sleepMultiplier = multiplier;
    if (m_port) m_port->SetSlowTrickleSleep(TimeInterval(std::int64_t(multiplier) * 1000));
}

// Without a port no CPU time is measured here, so no failure is reported.
bool AgentEvaluationServices::CpuTimeFailed() {
    return m_port && m_port->CpuTimeUnavailable();
}

void AgentEvaluationServices::Sleep(std::uint32_t totalMs, std::uint32_t sliceMs,
                                    bool wakeOnMessage) {
    ControlManager::The().Sleep(totalMs, sliceMs, wakeOnMessage);
}
void AgentEvaluationServices::BalanceCpu() {
    if (m_budget) m_budget->Balance();
}

void AgentEvaluationServices::LogEntry(std::string_view text) {
    EvaluationLogLines::Entry(text);
}
void AgentEvaluationServices::DebugMessage(std::string_view text) {
    EvaluationLogLines::Debug(text);
}
void AgentEvaluationServices::VerboseMessage(std::string_view text) {
    EvaluationLogLines::Verbose(text);
}
void AgentEvaluationServices::Pausing() {
    EvaluationLogLines::Pausing();
}
void AgentEvaluationServices::Resuming() {
    EvaluationLogLines::Resuming();
}

FileLocation AgentEvaluationServices::StateFolder() {
    return StoragePath::GetGlobalLocation();
}
TimeMark AgentEvaluationServices::Now() {
    return TimeMark::Now();
}
