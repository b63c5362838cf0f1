// What the compliance manager needs of the agent: the polling interval setting, the subscribed
// sites, evaluation in the agent's inspector context with the site current, the content list's
// snapshot, the gather-all request and the restart of the evaluation cycle.
#include "agent/client/AgentClientAPIServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/context/StringGuardReceiver.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/questions/EvaluationRefusals.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/AdviceList.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorString.h"

#include <algorithm>
#include <optional>

namespace {

// No content message is being evaluated.
constexpr std::uint32_t cNoComplianceItem = 4294967295u;
// The phase of an item's timer in the usage profile.
constexpr char cCompliancePhase[] = "Compliance Designator";

std::string BytesText(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// What one item's evaluation is prepared with: the site current, the item's timer in the usage
// profile, a fresh process table, the receiver and the maker of its error message.
struct ItemEvaluation {
    ItemEvaluation(const Site* site, const std::string& designator)
        : current(site != nullptr ? site->SiteMapEntry() : nullptr, cNoComplianceItem, false),
          timer(cCompliancePhase, designator), receiver(&TheAgentInspectorContext()) {
        UpdateClientProcessTable(false);
    }
    NewEvaluationContext current;
    ClientContentEvaluationTimer timer;
    StringGuardReceiver receiver;
    ExpressionMessageMaker messages;
};

class AgentClientAPIServices final : public ClientAPIServices {
public:
    std::uint32_t PollingIntervalMilliseconds() override {
        return std::clamp<std::uint32_t>(OptionsManager::The().GetClientAPIPollingMilliseconds(),
                                         200, 3600000);
    }

    bool FindSiteFolder(const std::string& url, FileLocation& folder) override {
        const Site* site = FindSubscribedSite(url);
        if (site == nullptr) return false;
        folder = site->StorageFolder();
        return true;
    }

    ComplianceEvaluation Evaluate(const std::string& siteURL, const std::string& designator,
                                  const std::string& expression) override {
        ComplianceEvaluation result;
        std::optional<ItemEvaluation> item;
        try {
            item.emplace(FindSubscribedSite(siteURL), designator);
        } catch (const CannotEvaluateNow&) {
            result.outcome = ComplianceEvaluation::Outcome::CannotEvaluateNow;
            return result;
        } catch (...) {
            // Only this item is left out; the document goes on with the next.
            result.outcome = ComplianceEvaluation::Outcome::PreparationFailed;
            return result;
        }
        StringGuardReceiver& receiver = item->receiver;
        ExpressionMessageMaker& messages = item->messages;
        TimeInterval elapsed;
        try {
            if (RelevanceSubstitution::EvaluateRelevanceAsString(expression, receiver,
                                                                 result.typeName, elapsed, messages,
                                                                 &UpdateClientProcessTableFlag)) {
                // The values are evaluated as they are read, so reading them may fail too.
                RawInspectorEvaluator& evaluator = receiver.Evaluator();
                for (const void* value = evaluator.FirstValue(); value != nullptr;
                     value = evaluator.NextValue())
                    result.values.push_back(
                        BytesText(static_cast<const inspector_string*>(value)->Bytes()));
                result.outcome = ComplianceEvaluation::Outcome::Values;
                result.microseconds = static_cast<std::uint64_t>(elapsed.Microseconds());
                return result;
            }
        } catch (const CannotEvaluateNow&) {
            result.outcome = ComplianceEvaluation::Outcome::CannotEvaluateNow;
            return result;
        } catch (...) {
            messages.HandleEvaluationException();
            receiver.Reset();
        }
        result.outcome = ComplianceEvaluation::Outcome::Failed;
        result.values.clear();
        result.microseconds =
            static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.Microseconds(), 0));
        result.message = std::string(messages.MessageText());
        return result;
    }

    std::size_t ContentCount() override { return AdviceList::TheAdviceList().Count(); }
    bool ContentFilesMissing() override { return ContentAdviceList::FilesMissing(); }

    void RequestGatherAll() override { ControlManager::The().gatherAllPending = true; }
    bool IsGatherAllPending() override { return ControlManager::The().gatherAllPending; }

    void RestartEvaluation(bool idle) override {
        if (idle)
            EvaluationManager::The().RestartIdle(true);
        else
            EvaluationManager::The().RestartNormal();
        if (auto* list = dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList()))
            list->InvalidateFingerprints();
    }

    void Balance() override { ClientCpuBudget::The().Balance(); }
    void DebugMessage(const std::string& line) override { ClientDebug::Message(line); }

private:
    static const Site* FindSubscribedSite(const std::string& url) {
        if (url.empty()) return nullptr;
        return Site::FindSite(URL(StdToUTF8Ref(url)));
    }
};

} // namespace

ClientAPIServices& AgentClientAPIServicesInstance() {
    static AgentClientAPIServices services;
    return services;
}
