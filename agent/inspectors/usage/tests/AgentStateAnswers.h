// Test support for the agent-state inspector families: the failure of relevance text worded as
// the query tools and the agent word it ("No inspector context.", the process table's texts...),
// for the cases where the class name that RelevanceAnswer gives is not what a user reads.
#pragma once

#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <string>

namespace AgentStateTest {

// "E: " and the message of the failure that evaluating every value of `text` ends with, or
// RelevanceAnswer's rendering when there is none.
inline std::string MessageOf(const std::string& text, const InspectorContext* context) {
    const std::string answer = RelevanceAnswer(text, context);
    if (answer.rfind("evaluate: ", 0) != 0) return answer;
    ExpressionPtr expression = Bound(text, context);
    ExpressionMessageMaker maker;
    try {
        for (const void* value = First_Value_Of_Inspector_Expression(expression.get());
             value != nullptr; value = Next_Value_Of_Inspector_Expression(expression.get())) {
        }
    } catch (...) {
        maker.HandleEvaluationException();
        return "E: " + std::string(maker.MessageText());
    }
    return answer;
}

// A usage count as the answers print it: "Tue, 14 Nov 2023 10:00:00 +0000 to Tue, 14 Nov 2023
// 10:05:00 +0000, 2" for ("10:00", "10:05", 2) on that day in universal time.
inline std::string CountedOn14November(const char* from, const char* to, int count) {
    return std::string("Tue, 14 Nov 2023 ") + from + ":00 +0000 to Tue, 14 Nov 2023 " + to +
           ":00 +0000, " + std::to_string(count);
}

} // namespace AgentStateTest
