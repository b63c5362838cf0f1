// The leaves of an expression tree: literals, the world and "it"; and the traversal of a tree.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/ComputedPropertyExpression.h"
#include "relevance/engine/expressions/IfExpression.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/WhoseExpression.h"
#include "relevance/engine/expressions/WorldValue.h"
#include "relevance/engine/expressions/tests/ExpressionTreeTest.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<std::int64_t>;

class LiteralExpressionTest : public ExpressionTreeTest {};

// Collects the class names of a tree, depth first.
class NameCollector : public InspectorExpressionVisitor {
public:
    void Visit(const Expression& node) override {
        names.push_back(node.GetExpressionName());
        node.Accept(*this);
    }
    std::vector<std::string> names;
};

} // namespace

TEST_F(LiteralExpressionTest, AnIntegerLiteralYieldsItsValueOncePerEvaluation) {
    auto& literal = v.Make<IntegerExpression>(INT64_MAX);
    v.Bind(literal);
    EXPECT_EQ(literal.Type(), v.Registry().IntegerType());
    EXPECT_FALSE(literal.IsPlural());
    for (int evaluation = 0; evaluation < 2; ++evaluation)
        EXPECT_EQ(v.Evaluate(literal).values, (Values{INT64_MAX}));
}

TEST_F(LiteralExpressionTest, TheIntegerWithoutValueFailsAsASingularOperand) {
    auto& none = v.Make<NoIntegerExpression>();
    v.Bind(none);
    EXPECT_EQ(none.Type(), v.Registry().IntegerType());
    EXPECT_TRUE(v.Evaluate(none).values.empty());

    auto& doubled = Of("double", v.Make<NoIntegerExpression>());
    v.Bind(doubled);
    EXPECT_EQ(v.Evaluate(doubled).error, Expression::argumentDoesNotExist);
}

TEST_F(LiteralExpressionTest, AStringLiteralYieldsAnEqualValueOnEveryEvaluation) {
    auto& literal = v.Make<StringExpression>(AsInspectorString(ConstData("caf\xc3\xa9")));
    v.Bind(literal);
    EXPECT_EQ(literal.Type(), v.Registry().StringType());
    InspectorAllocatorProvider provider(v.Arena());
    for (int evaluation = 0; evaluation < 2; ++evaluation) {
        ASSERT_EQ(literal.GetFirst(), Expression::noError);
        EXPECT_EQ(static_cast<const inspector_string*>(literal.Value())->Bytes(),
                  ConstData("caf\xc3\xa9"));
        ASSERT_EQ(literal.GetNext(), Expression::noError);
        EXPECT_FALSE(literal.HasValue());
    }
}

TEST_F(LiteralExpressionTest, TheWorldYieldsTheWorldObjectAndPassesItsReferentOn) {
    auto& source = Global("seven");
    auto& world = v.Make<WorldExpression>();
    v.Bind(source);
    world.Bind(&source, v.Arena());
    EXPECT_EQ(world.Type(), v.Registry().WorldType());
    EXPECT_EQ(world.ReferentForIt(), &source);
    ASSERT_EQ(world.GetFirst(), Expression::noError);
    EXPECT_EQ(world.Value(), &TheWorld());
    EXPECT_EQ(world.Stop(), Expression::noError);
    EXPECT_FALSE(world.HasValue());
}

TEST_F(LiteralExpressionTest, ItOutsideAnyFilterFailsAtBinding) {
    // at the top, as the parameter of a property, and in a filter whose source is the world
    // node itself (which leaves the meaning of it unchanged)
    auto& top = v.Make<ItExpression>();
    auto& property = Of("double", v.Make<ItExpression>());
    auto& overWorld = v.Make<WhoseExpression>(
        &v.Make<WorldExpression>(),
        &v.Make<PropertyExpression>(
            ConstData("greater than"),
            &v.Make<ComputedPropertyExpression>(&v.Make<ItExpression>(),
                                                &v.Make<IntegerExpression>(1), true),
            nullptr));
    for (Expression* root : {static_cast<Expression*>(&top), static_cast<Expression*>(&property),
                             static_cast<Expression*>(&overWorld)})
        EXPECT_THROW(v.Bind(*root), ItUsedWithoutWhose) << root->GetExpressionName();
}

TEST_F(LiteralExpressionTest, ItYieldsWhateverItsReferentHoldsAtTheTime) {
    auto& numbers = Global("numbers");
    auto& it = v.Make<ItExpression>();
    v.Bind(numbers);
    it.Bind(&numbers, v.Arena());
    EXPECT_EQ(it.Type(), numbers.Type());
    EXPECT_FALSE(it.IsPlural());
    InspectorAllocatorProvider provider(v.Arena());

    ASSERT_EQ(it.GetFirst(), Expression::noError);
    EXPECT_FALSE(it.HasValue()); // the referent holds nothing yet
    ASSERT_EQ(numbers.GetFirst(), Expression::noError);
    ASSERT_EQ(numbers.GetNext(), Expression::noError);
    ASSERT_EQ(it.GetFirst(), Expression::noError);
    EXPECT_EQ(it.Value(), numbers.Value());
    EXPECT_TRUE(it.StateIsValid());
    ASSERT_EQ(numbers.Stop(), Expression::noError);
    // "it" still pointing at a value its referent no longer holds is an invalid state
    EXPECT_FALSE(it.StateIsValid());
    EXPECT_EQ(it.GetNext(), Expression::noError);
    EXPECT_TRUE(it.StateIsValid());
}

TEST_F(LiteralExpressionTest, LeavesAddNothingToAFingerprint) {
    auto& literal = v.Make<IntegerExpression>(5);
    v.Bind(literal);
    EXPECT_TRUE(literal.Fingerprintable());
    EXPECT_TRUE(literal.DependencyOnItKnown());

    Fingerprinter fingerprint;
    std::uint32_t word = 0;
    EvaluationPathWriter path(word);
    ASSERT_EQ(literal.GetFirstWithFingerprint(fingerprint, path), Expression::noError);
    EXPECT_TRUE(literal.HasValue());
    ASSERT_EQ(literal.GetNextWithFingerprint(fingerprint, path), Expression::noError);
    literal.AddDependencyOnIt(fingerprint);
    EvaluationPathReader reader(1);
    EXPECT_EQ(literal.Fingerprint(fingerprint, reader), Expression::noError);
    EXPECT_EQ(fingerprint.Sum(), 0u);
    EXPECT_EQ(fingerprint.Bits(), 0u);
    EXPECT_EQ(path.Count(), 0u);
}

TEST_F(LiteralExpressionTest, NodesNameTheirClassAndVisitTheirSubNodesInOrder) {
    // if truth then (numbers whose (greater than 1 of it)) else "x"
    auto& it = v.Make<ItExpression>();
    auto& numbers = Global("numbers");
    auto& condition = v.Make<PropertyExpression>(
        ConstData("greater than"),
        &v.Make<ComputedPropertyExpression>(&it, &v.Make<IntegerExpression>(1), true), &it);
    auto& filter = v.Make<WhoseExpression>(&numbers, &condition);
    auto& root = v.Make<IfExpression>(&Global("truth"), &filter, &v.Make<NoIntegerExpression>());
    v.Bind(root);

    NameCollector collector;
    collector.Visit(root);
    EXPECT_EQ(collector.names,
              (std::vector<std::string>{
                  "IfExpression", "PropertyExpression", "WorldExpression", "WhoseExpression",
                  "PropertyExpression", "WorldExpression", "PropertyExpression",
                  "ComputedPropertyExpression", "ItExpression",
                  // "it" visits its referent, the filter's source
                  "PropertyExpression", "WorldExpression", "IntegerExpression", "ItExpression",
                  "PropertyExpression", "WorldExpression", "NoIntegerExpression"}));
    ASSERT_EQ(root.GetLeaf().size(), 3u);
    EXPECT_EQ(root.GetLeaf()[1], &filter);
    EXPECT_EQ(it.GetLeaf(), (std::vector<const Expression*>{&numbers}));
    EXPECT_TRUE(root.StateIsValid());
}
