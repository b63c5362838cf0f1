// What the page preprocessor needs of the agent: an expression evaluated in the agent's
// inspector context with no site map current, coerced to the page's type; the stop request; the
// page evaluation time limit; the agent log.
#include "agent/client/AgentPageRelevanceServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/eval/context/StringGuardReceiver.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/context/TimingPortTimer.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "relevance/engine/registry/InspectorString.h"

#include <string>

namespace {

// "_ZELClient_Resource_DashboardEvalSeconds"
constexpr NumericOptionId cDashboardEvalSecondsOption = 24;
constexpr std::uint32_t cNoPageItem = 4294967295u;

std::string_view Text(ConstData bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

class AgentPageRelevanceServices final : public PageRelevanceServices {
public:
    EvaluateString_Result EvaluateString(std::string_view expression,
                                         const char* typeName) override {
        const NewEvaluationContext noSite(nullptr, cNoPageItem, false);
        StringGuardReceiver receiver(&TheAgentInspectorContext());
        ExpressionMessageMaker messages;
        receiver.Reset();
        try {
            receiver.Start();
            receiver.Receive(ConstData(expression));
            receiver.ReceiveEnd();
            receiver.CloseExpression();
        } catch (...) {
            messages.HandleParsingException();
            throw RelevanceStringEvaluationError(std::string(messages.MessageText()));
        }
        RawInspectorEvaluator& evaluator = receiver.Evaluator();
        evaluator.ClearCaches(true);
        if (Text(evaluator.PrecoercionTypeName()) != typeName) {
            try {
                evaluator.Coerce(typeName, typeName);
            } catch (...) {
                try {
                    evaluator.Coerce("string", "string");
                    evaluator.Coerce(typeName, typeName);
                } catch (...) {
                    messages.HandleCoercionException();
                    throw RelevanceStringEvaluationError(std::string(messages.MessageText()));
                }
            }
        }
        try {
            evaluator.Coerce("string", "string");
        } catch (...) {
            messages.HandleCoercionException();
            throw RelevanceStringEvaluationError(std::string(messages.MessageText()));
        }
        EvaluateString_Result result;
        result.plural = evaluator.Plural();
        try {
            for (const void* value = evaluator.FirstValue(); value != nullptr;
                 value = evaluator.NextValue())
                result.values.emplace_back(
                    Text(static_cast<const inspector_string*>(value)->Bytes()));
        } catch (...) {
            messages.HandleEvaluationException();
            throw RelevanceStringEvaluationError(std::string(messages.MessageText()));
        }
        return result;
    }

    bool StopRequested() override { return ControlManager::The().GetStopRequest(); }

    std::uint32_t DashboardEvalSeconds() override {
        return GetOptionValueNumeric(cDashboardEvalSecondsOption);
    }

    void SetEvaluationTimeLimit(TimeInterval limit) override {
        TimingInspectorInterrupterPortSetTimer(limit);
    }

    void Log(const std::string& line) override { Log::MakeEntry(line); }
};

} // namespace

void InstallAgentPageRelevanceServices() {
    static AgentPageRelevanceServices services;
    InstallPageRelevanceServices(&services);
}
