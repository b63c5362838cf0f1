// Page services for tests: an expression evaluates to its own text, "three" to three values,
// "none" to none, and one beginning with "error " fails with the rest as the message. Records
// the time limits set and the log lines.
#pragma once

#include "agent/ui/pages/PageRelevanceServices.h"

class FakePageRelevanceServices : public PageRelevanceServices {
public:
    FakePageRelevanceServices() { InstallPageRelevanceServices(this); }
    ~FakePageRelevanceServices() override { InstallPageRelevanceServices(nullptr); }

    EvaluateString_Result EvaluateString(std::string_view expression,
                                         const char* typeName) override {
        expressions.emplace_back(expression);
        types.emplace_back(typeName);
        limitsDuringEvaluation.push_back(limit.Microseconds());
        if (expression.starts_with("error "))
            throw RelevanceStringEvaluationError(std::string(expression.substr(6)));
        if (expression == "three") return {{"1", "2", "3"}, true};
        if (expression == "none") return {{}, true};
        return {{std::string(expression)}, false};
    }
    bool StopRequested() override { return stop; }
    std::uint32_t DashboardEvalSeconds() override { return seconds; }
    void SetEvaluationTimeLimit(TimeInterval next) override { limit = next; }
    void Log(const std::string& line) override { log.push_back(line); }

    std::vector<std::string> expressions;
    std::vector<std::string> types;
    std::vector<std::int64_t> limitsDuringEvaluation;
    std::vector<std::string> log;
    TimeInterval limit;
    std::uint32_t seconds = 60;
    bool stop = false;
};
