// The fast-query worker's seam as the running agent fills it; see FastQueryClientServices.h.
#include "agent/client/FastQueryClientServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/eval/context/StringGuardReceiver.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/context/TimingPortTimer.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/eval/questions/EvaluationRefusals.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorString.h"

namespace {

// The action site's item id of an evaluation that belongs to no content item.
constexpr std::uint32_t cNoItem = 4294967295u;

// The phase of a client-context query's timers in the usage profile.
constexpr char cClientQueryPhase[] = "Tarnel Query in Client Context";

// A client-context query arrived while the agent holds no action site.
class NoActionSiteForQuery : public DebuggableException {};

// Copies by size, not up to a terminator, so zero bytes inside a value survive and the string no
// longer depends on the evaluator's storage.
std::string TextOf(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

} // namespace

// The time is taken here, when the line is queued, not when it is written. The text is copied
// because the caller's view need not outlive the call.
void ClientFastEvaluationLog::Write(std::string_view text, bool debug) {
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), std::string(text), debug);
    queue.WriteMessage(item);
}

AgentFastQueryServices::AgentFastQueryServices() = default;
AgentFastQueryServices::~AgentFastQueryServices() = default;

// Takes at most one notice per call. When it returns false, `notice` is left as the caller passed
// it.
bool AgentFastQueryServices::TakeNotice(FastQueryNotice& notice) {
    std::unique_ptr<UIData> item;
    if (!GetIOManToFastQManQueue().ReadMessage(item)) return false;
    // Clears what an earlier call left, since an item that is not a command fills in the type
    // alone and would otherwise keep the old query and operator ids.
    notice = FastQueryNotice();
    notice.type = item->Type();
    if (const auto* command = dynamic_cast<const UICommandData*>(item.get())) {
        notice.command = true;
        notice.queryId = command->argument1;
        notice.operatorId = command->argument2;
    }
    return true;
}

// Passes this object on as the FastReportServices, which gives the report manager StopRequested to
// consult.
bool AgentFastQueryServices::SendReport(const FastQuery& query, FastEvaluationManagerData& data) {
    return FastEvalReportManager::The().SendChanges(query, data, *this);
}

bool AgentFastQueryServices::HasRestartCommand() {
    return ::HasRestartCommand();
}

// The user-interface manager's power-save mode, light or deep; false while no manager runs.
bool AgentFastQueryServices::PowerSaving() {
    return UIPowerSaveActive();
}

bool AgentFastQueryServices::RequiredForReportAndUTF8() {
    return ClientTranscode().RequiredForReportAndUTF8();
}

// Before the evaluation manager exists the answer is false; testing that first keeps The() from
// being reached too early.
bool AgentFastQueryServices::StopRequested() {
    return FastEvaluationManager::IsInitialized() && FastEvaluationManager::The().GetStopRequest();
}

// Pair with EndClientEvaluation. The action site is checked before anything changes, so a throw
// leaves the context, the timer and the process table as they were.
void AgentFastQueryServices::BeginClientEvaluation(std::uint32_t timeLimitSeconds) {
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (actionSite == nullptr) throw NoActionSiteForQuery();
    evaluationContext =
        std::make_unique<NewEvaluationContext>(actionSite->SiteMapEntry(), cNoItem, false);
    // The limit is in whole seconds: 30 gives thirty times one second. EvaluateInClientContext
    // does not set it again, so it is set once per begin, not once per expression.
    TimingInspectorInterrupterPortSetTimer(TimeInterval::Second() * timeLimitSeconds);
    UpdateClientProcessTable(false);
}

// Replaces the query's limit with an empty interval, then destroys the context. Without a begin
// before it, the reset does nothing.
void AgentFastQueryServices::EndClientEvaluation() {
    TimingInspectorInterrupterPortSetTimer(TimeInterval());
    evaluationContext.reset();
}

// Gives either the complete list of values or an error with its message, never a partial list.
// CannotEvaluateNow alone leaves as an exception.
ClientExpressionResult
AgentFastQueryServices::EvaluateInClientContext(const std::string& expression,
                                                const std::string& timerName) {
    // Lives until the function returns, so the time spent reading the values is counted along with
    // the evaluation.
    const ClientContentEvaluationTimer timer(cClientQueryPhase, timerName);
    StringGuardReceiver receiver(&TheAgentInspectorContext());
    ExpressionMessageMaker messages;
    std::string typeName;
    TimeInterval elapsed;
    ClientExpressionResult result;
    try {
        if (RelevanceSubstitution::EvaluateRelevanceAsString(
                expression, receiver, typeName, elapsed, messages, &UpdateClientProcessTableFlag)) {
            // The values are evaluated as they are read, so reading them may fail too.
            RawInspectorEvaluator& evaluator = receiver.Evaluator();
            // A null pointer marks the end. An expression that yields no values skips the loop and
            // returns an empty list, without setting the error.
            for (const void* value = evaluator.FirstValue(); value != nullptr;
                 value = evaluator.NextValue())
                result.values.push_back(
                    TextOf(static_cast<const inspector_string*>(value)->Bytes()));
            return result;
        }
    } catch (const CannotEvaluateNow&) {
        // Must stay ahead of the catch-all, which would turn this exception into an ordinary error
        // result and hide it from the caller.
        throw;
    } catch (...) {
        // An evaluation that throws is worded like one that failed; the evaluator starts afresh.
        messages.HandleEvaluationException();
        receiver.Reset();
    }
    // Reached in two ways: the evaluation returned false, or an exception was handled above. If
    // the third value throws while being read, two are already in the list, so it is emptied here.
    result.error = true;
    result.values.clear();
    result.message = std::string(messages.MessageText());
    return result;
}
