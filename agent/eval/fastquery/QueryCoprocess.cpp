// The fast-query worker's side of the `ovk` co-process: one request per expression with the
// issuer's CPU budget and time limit, the answer fetched in chunks and parsed, and a failure of
// the co-process turned into an error answer for that expression alone (the co-process is then
// given up, and the next request starts a new one).
#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "agent/eval/childworker/OVKAnswer.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/errors/DiagnosticMessage.h"

namespace {

constexpr const char* cQueryFailure = "A failure occurred while processing the query";

const char* SideName(ChildWorker::WhichProcess side) {
    return side == ChildWorker::WhichProcess::Parent ? "PARENT" : "CHILD";
}

} // namespace

OvkChildError::OvkChildError(const ChildWorker::ErrorWithDebugInfo& error)
    : message_("Ovk child process error (" + error.toString() + ")") {}

OvkChildError::OvkChildError(ChildWorker::WhichProcess side, std::string_view type,
                             std::string_view file, std::uint32_t line, std::string_view debugInfo)
    : message_(std::string("Ovk child process error (from: ") + SideName(side) +
               " type: " + std::string(type) + " file: " + std::string(file) +
               " line: " + std::to_string(line) + " debug info: " + std::string(debugInfo) + ")") {}

UStringRef<UTF8> OvkChildError::uwhat() const noexcept {
    return StdToUTF8Ref(message_);
}

std::uint32_t FastEvaluationManager::MaxQueryTime(bool master) const {
    return master ? data.masterOperatorMaxQueryTime : data.otherOperatorMaxQueryTime;
}

bool FastEvaluationManager::SubmitQuestionsToOVK(std::uint32_t queryId,
                                                 const std::vector<std::string>& expressions,
                                                 bool master,
                                                 std::vector<QuestionAnswer>& answers) {
    FastQuestionEvaluationData request;
    request.inspectorBlacklist = inspectorBlacklist;
    request.workTime = data.workTime;
    request.sleepTime = data.sleepTime;
    request.interruptInterval = data.interruptSeconds;
    request.maxQueryTime = MaxQueryTime(master);
    const bool encodeHighBytes = services != nullptr && services->RequiredForReportAndUTF8();
    bool anyError = false;
    for (const std::string& expression : expressions) {
        GetStopRequest();
        request.question = expression;
        coprocess.headerTimeoutMs = (request.maxQueryTime + 10) * 1000;
        QuestionAnswer answer;
        try {
            trySendRequest(DataSerialize(request));
            const std::string response = tryFetchResponse();
            if (ParseOVKAnswer(response, answer, encodeHighBytes, [this] { GetStopRequest(); }))
                anyError = true;
        } catch (...) {
            LogDebugMessage("Query id " + std::to_string(queryId) +
                            " failed with error: " + UTF8ToStd(MakeDiagnosticMessage().Ref()));
            answer.values.push_back({true, cQueryFailure});
            anyError = true;
        }
        answers.push_back(std::move(answer));
    }
    return anyError;
}

void FastEvaluationManager::throwOvkChildError(const ChildWorker::ErrorWithDebugInfo& error) {
    const bool interrupted = Interrupted();
    coprocess.reset();
    if (interrupted) throw OvkInterruptedException();
    throw OvkChildError(error);
}

void FastEvaluationManager::trySendRequest(const std::string& payload) {
    try {
        ChildWorker::ForEachRequestChunk(
            ConstData(payload.data(), payload.size()), [this](ConstData chunk, bool last) {
                switch (coprocess.childState()) {
                case ChildWorker::Manager::ChildState::NoChild:
                    LogDebugMessage("Query - OVK is not running, starting it.");
                    break;
                case ChildWorker::Manager::ChildState::Running:
                    LogDebugMessage("Query - OVK is already up and running, reusing the process.");
                    break;
                case ChildWorker::Manager::ChildState::Disconnected:
                    LogDebugMessage("Query - OVK seems to be disconnected. Need to restart it");
                    break;
                default:
                    LogDebugMessage("Query - OVK seems to be in an inconstent state.");
                    break;
                }
                coprocess.sendRequestData(chunk.Start(), chunk.Size(), last);
            });
    } catch (const ChildWorker::ErrorWithDebugInfo& error) {
        throwOvkChildError(error);
    }
}

bool FastEvaluationManager::tryFetchResponseData() {
    try {
        return coprocess.fetchResponseData();
    } catch (const ChildWorker::ErrorWithDebugInfo& error) {
        throwOvkChildError(error);
    }
}

std::pair<const unsigned char*, std::size_t> FastEvaluationManager::tryPeekResponseDataChars() {
    try {
        const std::vector<unsigned char>& chunk = coprocess.peekResponseData();
        return {chunk.data(), chunk.size()};
    } catch (const ChildWorker::ErrorWithDebugInfo& error) {
        throwOvkChildError(error);
    }
}

std::string FastEvaluationManager::tryFetchResponse() {
    if (!tryFetchResponseData())
        throw OvkChildError(ChildWorker::WhichProcess::Parent, "no response from child", __FILE__,
                            static_cast<std::uint32_t>(__LINE__), "");
    std::string joined;
    do {
        const auto [bytes, size] = tryPeekResponseDataChars();
        joined.append(reinterpret_cast<const char*>(bytes), size);
    } while (tryFetchResponseData());
    return joined;
}
