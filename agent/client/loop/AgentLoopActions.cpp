// Actions through the action manager, relevance on demand through the advice list, and offers.
#include "agent/client/AgentLoopServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/client/loop/InstalledAdviceList.h"
#include "agent/control/ClientBusyTracker.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

namespace {

class AgentLoopActions final : public LoopActions {
public:
    bool IsActiveAction() override { return ActionManager::The().IsActiveAction(); }
    void StopActiveAction() override { ActionManager::The().StopActiveAction(false); }
    void ResetCreateDeleteCount() override { ActionManager::The().ResetCreateDeleteCount(); }
    void SetScanForHighPriorityActions() override {
        ActionManager::The().SetScanForHighPriorityActions();
    }
    void ActionDoWork(std::uint64_t actionId, std::uint32_t workMilliseconds,
                      ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                      ClientBusyTracker& busy) override {
        ActionManager::The().DoWork(actionId, TimeInterval::Millisecond() * workMilliseconds,
                                    logger, authentication, busy);
    }
    void EvaluateRelevanceNow(const std::string& actionSiteUrl, std::uint64_t id) override {
        if (ContentAdviceList* list = InstalledContentAdviceList())
            list->EvaluateDravinRelevance(URL(StdToUTF8Ref(actionSiteUrl)), id);
    }
    void OffersDoWork() override { VUPOfferManager::The().DoWork(); }
};

} // namespace

std::unique_ptr<LoopActions> MakeAgentLoopActions() {
    return std::make_unique<AgentLoopActions>();
}
