// Fast queries evaluated in the agent's own context: the service loop lends the manager a time
// budget on each pass, and each call advances the query in progress by as many expressions as
// fit, first its applicability, then its questions. A finished query goes to the results, which
// the worker reports; one found not applicable is dropped.
#include "agent/eval/childworker/OVKAnswer.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/text/errors/DiagnosticMessage.h"

namespace {

constexpr std::uint32_t cStageApplicability = 0;
constexpr std::uint32_t cStageQuestions = 1;
constexpr std::uint32_t cStageClosed = 2;

// Sets the evaluation limit for its scope.
class ClientEvaluationScope {
public:
    ClientEvaluationScope(FastQueryServices& services, std::uint32_t seconds)
        : services_(services) {
        services_.BeginClientEvaluation(seconds);
    }
    ~ClientEvaluationScope() { services_.EndClientEvaluation(); }
    ClientEvaluationScope(const ClientEvaluationScope&) = delete;
    ClientEvaluationScope& operator=(const ClientEvaluationScope&) = delete;

private:
    FastQueryServices& services_;
};

} // namespace

TimeInterval FastEvaluationManager::DoClientQueryWork(TimeInterval budget) {
    Stopwatch watch;
    watch.Start();
    {
        const std::lock_guard<std::mutex> hold(clientLock);
        if (!pendingClientQueries.empty()) {
            clientQueryInProgress.push_back(pendingClientQueries.front());
            clientQueryInProgress.back().stage = cStageApplicability;
            pendingClientQueries.pop_front();
        }
    }
    if (clientQueryInProgress.empty() || services == nullptr) return watch.ElapsedTime();
    FastQuery& query = clientQueryInProgress.front();
    try {
        if (query.stage == cStageApplicability) {
            if (query.answers.empty()) {
                std::vector<QuestionAnswer> answers;
                const bool done = ProcessClientQuery(answers, budget, true);
                partialAnswers.insert(partialAnswers.end(), answers.begin(), answers.end());
                if (!done) return watch.ElapsedTime();
                query.answers = std::move(partialAnswers);
                partialAnswers.clear();
            }
            const ApplicabilityVerdict verdict = JudgeApplicability(query.id, query.answers);
            if (verdict.failed) {
                const std::string line =
                    "Query with id " + std::to_string(query.id) +
                    (verdict.anyError ? " is not applicable because of an error "
                                        "in the applicability relevance"
                                      : " is not applicable");
                LogMessage(line);
                clientQueryInProgress.pop_front();
                savedApplicabilityExpressions.clear();
                savedQuestions.clear();
                savedLists = false;
                partialAnswers.clear();
                return watch.ElapsedTime();
            }
            query.stage = cStageQuestions;
            query.answers.clear();
        }
        if (watch.ElapsedTime() > budget) return watch.ElapsedTime();
        if (query.stage == cStageQuestions && query.answers.empty()) {
            std::vector<QuestionAnswer> answers;
            const bool done = ProcessClientQuery(answers, budget, false);
            partialAnswers.insert(partialAnswers.end(), answers.begin(), answers.end());
            if (!done) return watch.ElapsedTime();
            query.answers = std::move(partialAnswers);
            partialAnswers.clear();
            CloseClientQuery();
        }
    } catch (...) {
        const std::string line =
            "An error has occurred while processing query with id " + std::to_string(query.id);
        LogMessage(line);
        QuestionAnswer answer;
        ElaborateAnswers(answer, true, line, false);
        query.answers = {answer};
        CloseClientQuery();
    }
    return watch.ElapsedTime();
}

bool FastEvaluationManager::ProcessClientQuery(std::vector<QuestionAnswer>& answers,
                                               TimeInterval budget, bool applicability) {
    FastQuery& query = clientQueryInProgress.front();
    const std::uint32_t limit = MaxQueryTime(query.IsForMasterOperator());
    if (!savedLists) {
        savedApplicabilityExpressions = query.applicabilityExpressions;
        savedQuestions = query.questions;
        savedLists = true;
    }
    // Without an action site there is no context to evaluate in: that escapes, and the query is
    // closed with its error value.
    const ClientEvaluationScope scope(*services, limit);
    try {
        std::vector<std::string>& stageList =
            applicability ? query.applicabilityExpressions : query.questions;
        std::vector<std::string> work = stageList;
        const bool encodeHighBytes = services->RequiredForReportAndUTF8();
        Stopwatch watch;
        watch.Start();
        const std::string timerName = std::string(applicability ? "Applicability" : "Question") +
                                      " Evaluation of query " + std::to_string(query.id);
        while (!work.empty()) {
            if (watch.ElapsedTime() > budget) return false;
            QuestionAnswer answer;
            const ClientExpressionResult result =
                services->EvaluateInClientContext(work.front(), timerName);
            if (result.error) {
                const std::string line = "Error: " + result.message;
                LogDebugMessage(line);
                ElaborateAnswers(answer, true, line, encodeHighBytes);
            } else if (result.values.empty()) {
                ElaborateAnswers(answer, false, "", encodeHighBytes);
            } else {
                for (const std::string& value : result.values)
                    ElaborateAnswers(answer, false, value, encodeHighBytes);
            }
            work.erase(work.begin());
            stageList = work;
            answers.push_back(std::move(answer));
        }
        return true;
    } catch (...) {
        const std::string line = "Query id " + std::to_string(query.id) +
                                 " failed with error: " + UTF8ToStd(MakeDiagnosticMessage().Ref());
        LogDebugMessage(line);
        QuestionAnswer answer;
        ElaborateAnswers(answer, true, line, false);
        answers.push_back(std::move(answer));
        return true;
    }
}

void FastEvaluationManager::CloseClientQuery() {
    FastQuery& query = clientQueryInProgress.front();
    query.stage = cStageClosed;
    if (savedLists) {
        query.applicabilityExpressions = savedApplicabilityExpressions;
        query.questions = savedQuestions;
    }
    {
        const std::lock_guard<std::mutex> hold(clientLock);
        clientResults.push_back(query);
    }
    clientQueryInProgress.pop_front();
    savedApplicabilityExpressions.clear();
    savedQuestions.clear();
    savedLists = false;
    partialAnswers.clear();
}
