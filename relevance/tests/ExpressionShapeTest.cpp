// The shapes the automaton builds from text, printed as node class names with their sub-nodes.
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Prints a node and, in parentheses, its sub-nodes; "it" is printed without its referent.
class ShapePrinter : public InspectorExpressionVisitor {
public:
    void Visit(const Expression& node) override {
        shape += node.GetExpressionName();
        if (std::strcmp(node.GetExpressionName(), "ItExpression") == 0) return;
        const auto leaves = node.GetLeaf();
        if (leaves.empty()) return;
        shape += "(";
        bool first = true;
        for (const Expression* leaf : leaves) {
            if (!first) shape += ",";
            first = false;
            Visit(*leaf);
        }
        shape += ")";
    }
    std::string shape;
};

std::string Shape(const std::string& text) {
    const ExpressionPtr expression = Bound(text);
    ShapePrinter printer;
    Visit_Inspector_Expression(printer, *expression);
    return printer.shape;
}

struct ShapeCase {
    const char* text;
    const char* shape;
};

class ExpressionShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(ExpressionShapes, AreBuiltAsTheTextSays) {
    EXPECT_EQ(Shape(GetParam().text), GetParam().shape) << GetParam().text;
}

const ShapeCase shapes[] = {
    // Numerals below 2^63 are integers; 2^63 is an integer without value.
    {"9223372036854775807", "IntegerExpression"},
    {"9223372036854775808", "NoIntegerExpression"},
    // A property of the world gets a world node as its object.
    {"true", "PropertyExpression(WorldExpression)"},
    // "number of" an object counts; "number" alone is an ordinary property.
    {"number of (1;2)", "AggregateExpression(CollectionExpression(IntegerExpression,"
                        "IntegerExpression))"},
    // "(inner) of outer" evaluates the inner part for each outer value; an indexed property of
    // an object pairs each object value with its index.
    {"(it) of 1", "ComputedPropertyExpression(IntegerExpression,ItExpression)"},
    {"bit 1 of 2", "PropertyExpression(ComputedPropertyExpression(IntegerExpression,"
                   "IntegerExpression),IntegerExpression)"},
    // "item" and "items" with an index and an object select tuple members.
    {"item 0 of (1, 2)", "ItemOfExpression(IntegerExpression,TupleExpression(IntegerExpression,"
                         "TupleExpression(IntegerExpression,WorldExpression)))"},
    // The filter written first wraps the whole; the last one is applied first.
    {"(1;2) whose (it > 0) whose (not (it = 2))",
     "WhoseExpression(WhoseExpression(CollectionExpression(IntegerExpression,IntegerExpression),"
     "UnaryExpression(BinaryOperatorExpression(ItExpression,IntegerExpression))),"
     "BinaryOperatorExpression(IntegerExpression,ItExpression))"},
    // A parenthesised expression with a filter and without "of" is the expression filtered.
    {"(1) whose (it = 1)",
     "WhoseExpression(IntegerExpression,BinaryOperatorExpression(ItExpression,IntegerExpression))"},
    // Parentheses and literals without a phrase or a filter add no node.
    {"((1))", "IntegerExpression"},
    {"(((\"a\")) whose (it = \"a\"))",
     "WhoseExpression(StringExpression,BinaryOperatorExpression(ItExpression,StringExpression))"},
    // A negated relation is a logical not over the relation; a reversed one swaps operands.
    {"1 != 2", "UnaryExpression(BinaryOperatorExpression(IntegerExpression,IntegerExpression))"},
    {"exists no 1", "UnaryExpression(AggregateExpression(IntegerExpression))"},
    {"1 as string", "CastExpression(IntegerExpression)"},
    {"- 1", "UnaryExpression(IntegerExpression)"},
    {"1 | 2", "BarExpression(IntegerExpression,IntegerExpression)"},
    {"if true then 1 else 2",
     "IfExpression(PropertyExpression(WorldExpression),IntegerExpression,IntegerExpression)"},
    {"true and false or true", "BinaryLogicalExpression(BinaryLogicalExpression("
                               "PropertyExpression(WorldExpression),PropertyExpression("
                               "WorldExpression)),PropertyExpression(WorldExpression))"},
};
INSTANTIATE_TEST_SUITE_P(Automaton, ExpressionShapes, testing::ValuesIn(shapes));

} // namespace
