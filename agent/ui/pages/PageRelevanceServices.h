// What the page preprocessor needs of the agent: evaluating one expression to texts in the
// agent's inspector context, the agent's stop request, the page evaluation time limit and the
// agent log. agent/client installs the one instance at start-up.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct EvaluateString_Result {
    std::vector<std::string> values;
    bool plural = false;
};

// A relevance error of an expression in a page; the message is the error's text.
class RelevanceStringEvaluationError : public DebuggableException {
public:
    explicit RelevanceStringEvaluationError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// The agent asked to stop while a page was preprocessed.
struct StopRequestReceived {};

// A page held an instruction while no evaluator was installed.
class MissingPageRelevanceServices : public DebuggableException {};

class PageRelevanceServices {
public:
    virtual ~PageRelevanceServices() = default;
    // The values of `expression` coerced to `typeName` (or through "string"), as UTF-8 texts,
    // with no site map current. Throws RelevanceStringEvaluationError with the error text.
    virtual EvaluateString_Result EvaluateString(std::string_view expression,
                                                 const char* typeName) = 0;
    virtual bool StopRequested() = 0;
    // The setting "_ZELClient_Resource_DashboardEvalSeconds" (1 .. 300, default 60).
    virtual std::uint32_t DashboardEvalSeconds() = 0;
    // Bounds every evaluation from now on by `limit`; zero: no limit.
    virtual void SetEvaluationTimeLimit(TimeInterval limit) = 0;
    // A line of the agent log.
    virtual void Log(const std::string& line) = 0;
};

// The caller keeps `services` alive; null removes them.
void InstallPageRelevanceServices(PageRelevanceServices* services);
bool PageRelevanceServicesInstalled();
