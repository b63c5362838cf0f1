// OVKChildRequestHandler: the work of ovk's co-process mode. The child-worker protocol's worker
// hands it the agent's requests chunk by chunk; on the last chunk it reads the request (one
// relevance expression with the CPU budget and time limit to evaluate it under), evaluates it in
// the co-process's inspector context and prepares the whole response text, which the worker then
// takes in chunks of at most 65536 bytes.
//
// The response is CR LF, then either one "E: message" line, or one "A: value" line per value
// (values unchanged: no conversion, no escaping), or "A: " lines followed by one "E: " line when
// the evaluation failed part-way; every line ends in CR LF.
#pragma once

#include "agent/eval/childworker/RequestHandler.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "tools/query/coprocess/NullInspectorBlacklistLog.h"

#include <cstddef>
#include <string>
#include <vector>

class OVKEvalContext;
struct FastQuestionEvaluationData;

// The agent sent a request longer than OVKChildRequestHandler::cMaximumRequestBytes.
class RequestTooLarge : public DebuggableException {};

class OVKChildRequestHandler : public ChildWorker::RequestHandler {
public:
    // Words an interruption (the time limit or the agent's stop) as the co-process's time-limit
    // message; every other failure as its base does.
    class OVKExpressionMessageMaker : public ExpressionMessageMaker {
    public:
        using ExpressionMessageMaker::Handle;
        void Handle(const InspectorInterruption&) override;
    };

    static constexpr std::size_t cMaxResponseChunk = 65536;
    // The longest request taken: 16 MiB, thousands of times a real question, and a bound on
    // what a confused or hostile sender can make the co-process hold.
    static constexpr std::size_t cMaximumRequestBytes = 16 * 1024 * 1024;

    // `context` must outlive the handler.
    explicit OVKChildRequestHandler(OVKEvalContext* context);
    ~OVKChildRequestHandler() override;
    OVKChildRequestHandler(const OVKChildRequestHandler&) = delete;
    OVKChildRequestHandler& operator=(const OVKChildRequestHandler&) = delete;

    // Collects the chunk; on the last one evaluates the request and prepares the response. A
    // request that cannot be read, or that grows beyond cMaximumRequestBytes (RequestTooLarge),
    // throws and is forgotten (the worker reports it to the agent and ends).
    void acceptRequestData(const unsigned char* data, unsigned length, bool last) override;
    // Moves the next part (at most 65536 bytes) of the response into the current chunk; true
    // when nothing of the response is left.
    bool fetchResponseData() override;
    const std::vector<unsigned char>& peekResponseData() const override { return currentChunk; }
    // optional: the handler holds nothing that must be put away before the worker's goodbye.
    void prepareForShutdown() override {}

private:
    void Evaluate(const FastQuestionEvaluationData& request);
    // Makes `blacklist` the engine's inspector blacklist when it differs from the one in force.
    void ApplyBlacklist(const std::string& blacklist);
    void ConfigureTimingPort(const FastQuestionEvaluationData& request);
    void AppendErrorLine();
    void AppendValues();

    OVKEvalContext* context;
    OVKExpressionMessageMaker messageMaker;
    ovkGuardReceiver guardReceiver;
    // The response; the bytes before `pendingStart` have been handed out already.
    std::vector<unsigned char> pendingResponse;
    std::size_t pendingStart = 0;
    std::vector<unsigned char> currentChunk;
    NullInspectorBlacklistLog blacklistLog;
    std::string request;
    // The blacklist this handler last gave the engine.
    std::string appliedBlacklist;
};
