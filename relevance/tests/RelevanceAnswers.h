// Test support: evaluates relevance text end to end, through the public evaluation functions,
// and renders the outcome as one line: the values as strings joined by "; " (tuples as their
// members joined by ", ", a member that is a tuple in parentheses), "<none>" for no value, or
// "<phase>: <exception class>" for a failure
// ("parse", "bind" or "evaluate"). Also expressions made through those functions, for tests that
// call the rest of them directly.
#pragma once

#include <memory>
#include <string>

class InspectorContext;
class InspectorExpression;

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const;
};
// An expression made by Create_New_Inspector_Expression, deleted by Delete_Inspector_Expression.
using ExpressionPtr = std::unique_ptr<InspectorExpression, DeleteExpression>;

// A new expression over `context`, with no text yet.
ExpressionPtr NewExpression(const InspectorContext* context = nullptr);
// An expression of `text`, parsed and bound; the parse or bind failure is thrown.
ExpressionPtr Bound(const std::string& text, const InspectorContext* context = nullptr);

std::string RelevanceAnswer(const std::string& text, const InspectorContext* context = nullptr);
// The result type's name of text that binds, or the failure as above.
std::string RelevanceType(const std::string& text, const InspectorContext* context = nullptr);
