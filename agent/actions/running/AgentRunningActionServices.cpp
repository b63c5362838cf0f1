// AgentRunningActionServices: the running action's seam over the agent's own managers.
#include "agent/actions/running/AgentRunningActionServices.h"

#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogMessage.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/sitelog/SiteLogView.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

// The notation of an advice-list entry, held for a scope.
class HeldActionNotation {
public:
    explicit HeldActionNotation(MessageLocation& location)
        : cache(NotationCache::TheNotationCache()), notation(cache.AddReference(location)) {}
    ~HeldActionNotation() { cache.DeleteCacheReference(notation); }
    HeldActionNotation(const HeldActionNotation&) = delete;
    HeldActionNotation& operator=(const HeldActionNotation&) = delete;
    ActionState& State() { return notation.SettableNotation()->GetActionState(); }

private:
    NotationCache& cache;
    CachedNotation& notation;
};

// The installed advice list, which the agent's start-up makes the process-wide content list.
bool HasEntry(std::uint32_t adviceIndex) {
    return adviceIndex < AdviceList::TheAdviceList().Count();
}

MessageLocation& Entry(std::uint32_t adviceIndex) {
    return AdviceList::TheAdviceList()[adviceIndex];
}

bool IsGroupLeader(std::uint32_t adviceIndex) {
    const auto* list = dynamic_cast<const ContentAdviceList*>(&AdviceList::TheAdviceList());
    return list != nullptr && list->IsMultiActionGroupLeader(adviceIndex);
}

} // namespace

void AgentRunningActionServices::ActionStarted(std::uint32_t adviceIndex) {
    if (!HasEntry(adviceIndex)) return;
    MessageLocation& location = Entry(adviceIndex);
    {
        HeldActionNotation notation(location);
        notation.State().SetActive();
    }
    location.SetFailed(true);
    location.SetFailedValid(true);
    location.SetBecameApplicable(false);
}

void AgentRunningActionServices::ActionLine(std::uint32_t adviceIndex, std::uint16_t line) {
    if (!HasEntry(adviceIndex)) return;
    HeldActionNotation notation(Entry(adviceIndex));
    notation.State().m_activeLineNumber = line;
}

void AgentRunningActionServices::MarkFailed(std::uint32_t adviceIndex) {
    if (HasEntry(adviceIndex)) Entry(adviceIndex).SetFailed(true);
}

void AgentRunningActionServices::ActionEnded(std::uint32_t adviceIndex,
                                             std::uint8_t failureReason) {
    if (!HasEntry(adviceIndex)) return;
    if (IsGroupLeader(adviceIndex)) return;
    HeldActionNotation notation(Entry(adviceIndex));
    if (failureReason != 0)
        notation.State().SetInactiveFailure(failureReason);
    else
        notation.State().SetInactive();
}

void AgentRunningActionServices::SetActiveAction(std::uint64_t actionId,
                                                 std::uint8_t failureReason) {
    OptionsManager::The().SetActiveActionId(actionId, failureReason);
    OptionsManager::The().SetActiveActionFailedState(true);
}

void AgentRunningActionServices::OffersChanged() {
    VUPOfferManager::The().SetOffersChanged();
}

bool AgentRunningActionServices::StopRequested() {
    return ControlManager::The().GetStopRequest();
}

void AgentRunningActionServices::BalanceCpu() {
    ClientCpuBudget::The().Balance();
}

void AgentRunningActionServices::SiteLogEntry(const Site* site, std::string_view text) {
    if (site == nullptr) {
        Log::MakeEntry(text);
        return;
    }
    Log::MakeEntry(SiteLogView(*site), text);
}

FileLocation AgentRunningActionServices::SiteFolder(const Site* site) {
    return site != nullptr ? site->StorageFolder() : FileLocation();
}

const SiteMap* AgentRunningActionServices::SiteMapOf(const Site* site) {
    return site != nullptr ? site->SiteMapEntry() : nullptr;
}

Site* AgentRunningActionServices::SiteOfAdviceIndex(std::uint32_t adviceIndex) {
    if (!HasEntry(adviceIndex)) return nullptr;
    return dynamic_cast<Site*>(&Entry(adviceIndex).File().Owner());
}
