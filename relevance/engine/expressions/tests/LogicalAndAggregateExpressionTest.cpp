// and, or, exists and number of: their values, their laziness (shown with the counting
// inspector), their binding checks and their fingerprints.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/AndExpression.h"
#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CollectionExpression.h"
#include "relevance/engine/expressions/ExistsExpression.h"
#include "relevance/engine/expressions/NumberOfExpression.h"
#include "relevance/engine/expressions/OrExpression.h"
#include "relevance/engine/expressions/tests/OperatorTestVocabulary.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so nodes and bindings made through `v` never
// carry over from one test to the next. Phrase and ExistsNumbers make new nodes on every call,
// which lets a test build several trees that share no operand.
class LogicalExpressionTest : public testing::Test {
protected:
    Expression& Phrase(const char* phrase) { return Global(v, phrase); }
    // "exists numbers": true, pulling one number.
    Expression& ExistsNumbers() { return v.Make<ExistsExpression>(&Phrase("numbers")); }

    ExpressionTestVocabulary v;
};

// The expected outcome of a stream that yields exactly one boolean and then ends without error.
// Comparing against it checks the number of values, the value and the closing error in one go.
Values<bool> Only(bool value) {
    return Values<bool>{{value}, Expression::noError};
}

} // namespace

TEST_F(LogicalExpressionTest, AndAndOrLeaveTheRightOperandUnevaluatedWhenTheLeftDecides) {
    struct Case {
        const char* left;
        bool isAnd;
        bool result;
        std::int64_t pulled; // numbers pulled by the right operand, "exists numbers"
    };
    // In "falsehood and ..." the left operand decides, so nothing is pulled. In "truth and ..."
    // the right operand has to be asked, and exists pulls one number to answer true. The two or
    // cases mirror this.
    const Case cases[] = {
        {"falsehood", true, false, 0},
        {"truth", true, true, 1},
        {"truth", false, true, 0},
        {"falsehood", false, true, 1},
    };
    for (const Case& c : cases) {
        // The counter is static and outlives a pass of the loop. Without the reset, the third case
        // would still see the number pulled by the second and fail its expected 0.
        CountingNumbers::pulled = 0;
        Expression& left = Phrase(c.left);
        // The two node classes are different types, so one arm is cast to the common base to give
        // the conditional operator a single reference type.
        Expression& node =
            c.isAnd ? static_cast<Expression&>(v.Make<AndExpression>(&left, &ExistsNumbers()))
                    : v.Make<OrExpression>(&left, &ExistsNumbers());
        v.Bind(node);
        EXPECT_FALSE(node.IsPlural());
        EXPECT_EQ(Booleans(v, node), Only(c.result)) << c.left << (c.isAnd ? " and" : " or");
        EXPECT_EQ(CountingNumbers::pulled, c.pulled) << c.left << (c.isAnd ? " and" : " or");
        EXPECT_TRUE(node.StateIsValid());
    }
}

TEST_F(LogicalExpressionTest, AnOperandWithoutOneValueIsAnErrorWhenItIsEvaluated) {
    // "missing" has no value; "x = x" over the singular phrase "number" (three values) has two.
    OperatorTestVocabulary operators;
    // Each call builds a separate tree, so the and case and the or case below don't share a node.
    auto twoValues = [&]() -> Expression& {
        Expression& number = Phrase("number");
        return v.Make<BinaryOperatorExpression>(&number, &Number(v, 1), BinaryOperatorID::equal);
    };
    // The nodes are held by reference and all built while the array is initialised; the loop only
    // binds and evaluates them.
    struct Case {
        Expression& node;
        Expression::Error error;
    };
    Expression& missingBoolean = v.Make<BinaryOperatorExpression>(&Phrase("missing"), &Number(v, 1),
                                                                  BinaryOperatorID::equal);
    // In the first case truth doesn't decide an and, so the right operand is evaluated and its
    // lack of a value becomes the error. In the second the left operand itself yields a second
    // value.
    const Case cases[] = {
        {v.Make<AndExpression>(&Phrase("truth"), &missingBoolean),
         Expression::argumentDoesNotExist},
        {v.Make<AndExpression>(&twoValues(), &Phrase("truth")), Expression::argumentNotUnique},
        // the right operand is not evaluated, so it cannot fail
        {v.Make<OrExpression>(&Phrase("truth"), &twoValues()), Expression::noError},
    };
    for (const Case& c : cases) {
        v.Bind(c.node);
        // The cases have no names, so the pointer difference prints the index of the failing one.
        EXPECT_EQ(Booleans(v, c.node).error, c.error) << &c - cases;
        EXPECT_TRUE(c.node.StateIsValid()) << &c - cases;
    }
}

// In both and trees each operand breaks a different rule, so the type of the exception shows which
// operand was checked first.
TEST_F(LogicalExpressionTest, BindingRequiresSingularBooleansLeftFirst) {
    Expression& plural = v.Make<CollectionExpression>(&Phrase("truth"), &Phrase("falsehood"));
    Expression& and1 = v.Make<AndExpression>(&Phrase("seven"), &plural);
    EXPECT_THROW(v.Bind(and1), BooleanExpressionRequired);
    // The same two faulty operands with their sides swapped. All nodes are new, so the failed bind
    // of `and1` cannot influence this one.
    Expression& and2 = v.Make<AndExpression>(
        &v.Make<CollectionExpression>(&Phrase("truth"), &Phrase("falsehood")), &Phrase("seven"));
    EXPECT_THROW(v.Bind(and2), SingularExpressionRequired);
    // Evaluation would never reach the right operand here, since truth decides an or. Binding
    // checks it all the same: laziness applies to values, not to types.
    Expression& or1 = v.Make<OrExpression>(&Phrase("truth"), &Phrase("seven"));
    EXPECT_THROW(v.Bind(or1), BooleanExpressionRequired);
}

TEST_F(LogicalExpressionTest, ExistsStopsAfterTheFirstValue) {
    // A large limit makes the difference visible: an exists that drained its argument would pull
    // 1000 numbers instead of 1.
    CountingNumbers::limit = 1000;
    Expression& exists = ExistsNumbers();
    v.Bind(exists);
    EXPECT_FALSE(exists.IsPlural());
    EXPECT_EQ(Booleans(v, exists), Only(true));
    EXPECT_EQ(CountingNumbers::pulled, 1);
    EXPECT_TRUE(exists.StateIsValid());

    // The node is not bound again. The changed limit takes effect on the next evaluation, and an
    // empty argument gives the value false rather than no value.
    CountingNumbers::limit = 0;
    EXPECT_EQ(Booleans(v, exists), Only(false));
}

TEST_F(LogicalExpressionTest, ExistsOfAPropertyWithoutValueIsFalseButItsParameterMustExist) {
    // Here the missing value belongs to the argument itself, which is exactly what exists asks
    // about, so the answer is false and not an error.
    Expression& missing = v.Make<ExistsExpression>(&Phrase("missing"));
    v.Bind(missing);
    EXPECT_EQ(Booleans(v, missing), Only(false));

    // "double of missing": the singular parameter has no value, which the aggregate returns
    Expression& doubleOfMissing = v.Make<ExistsExpression>(
        &v.Make<PropertyExpression>(ConstData("double"), nullptr, &Phrase("missing")));
    v.Bind(doubleOfMissing);
    EXPECT_EQ(Booleans(v, doubleOfMissing).error, Expression::argumentDoesNotExist);
}

TEST_F(LogicalExpressionTest, NumberOfCountsEveryValue) {
    struct Case {
        std::int64_t limit;
        std::int64_t count;
    };
    // The zero case matters most: counting an empty stream must yield the single value 0, not an
    // empty result.
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{600, 600}}) {
        CountingNumbers::limit = c.limit;
        CountingNumbers::pulled = 0;
        Expression& count = v.Make<NumberOfExpression>(&Phrase("numbers"));
        v.Bind(count);
        EXPECT_EQ(count.Type(), v.Registry().IntegerType());
        const auto result = v.Evaluate(count);
        EXPECT_EQ(result.error, Expression::noError);
        EXPECT_EQ(result.values, std::vector<std::int64_t>{c.count});
        // Counting has no shortcut: every number is pulled once, in contrast to exists, which
        // stops at the first.
        EXPECT_EQ(CountingNumbers::pulled, c.limit);
    }
}

// An operator over the same phrase would end with argumentNotUnique at the second value; number of
// goes on to 3.
TEST_F(LogicalExpressionTest, AnAggregateReadsASingularArgumentWithoutTheSingularRule) {
    // "number" is singular with three values: the aggregates see all of them without error 2.
    Expression& count = v.Make<NumberOfExpression>(&Phrase("number"));
    v.Bind(count);
    EXPECT_EQ(v.Evaluate(count).values, std::vector<std::int64_t>{3});
    Expression& exists = v.Make<ExistsExpression>(&Phrase("number"));
    v.Bind(exists);
    EXPECT_EQ(Booleans(v, exists), Only(true));
}

TEST_F(LogicalExpressionTest, AnInspectorFailureInsideTheArgumentPassesOut) {
    CountingNumbers::failAt = 2;
    Expression& count = v.Make<NumberOfExpression>(&Phrase("numbers"));
    v.Bind(count);
    // The failure travels as a C++ exception, not as an Expression::Error, so the node gets no
    // normal end of stream. The two checks below require that it is nevertheless left valid and
    // without a half-finished count as its value.
    EXPECT_THROW(v.Evaluate(count), TestInspectorFailure);
    EXPECT_TRUE(count.StateIsValid());
    EXPECT_FALSE(count.HasValue());
}

TEST_F(LogicalExpressionTest, FingerprintsByPartsRecordTheShortCircuitAndReplayIt) {
    struct Case {
        const char* left;
        bool isAnd;
        std::uint32_t path; // the marker, then whether the right operand was evaluated
    };
    // The marker is the leading 1 and the decision bit follows it. "falsehood and" skips the right
    // operand, giving 1 then 0, 0b10; "truth and" evaluates it, giving 0b11.
    const Case cases[] = {
        {"falsehood", true, 0b10},
        {"truth", true, 0b11},
        {"truth", false, 0b10},
    };
    for (const Case& c : cases) {
        Expression& left = Phrase(c.left);
        Expression& right = ExistsNumbers();
        Expression& node = c.isAnd ? static_cast<Expression&>(v.Make<AndExpression>(&left, &right))
                                   : v.Make<OrExpression>(&left, &right);
        v.Bind(node);
        // ASSERT rather than EXPECT, so that a node that can't be fingerprinted ends the test
        // before a recording is attempted.
        ASSERT_TRUE(node.Fingerprintable());
        EXPECT_EQ(ExpectReplayMatches(v, node).path, c.path) << c.left;
    }
}

TEST_F(LogicalExpressionTest, AnAggregateIsFingerprintedThroughItsArgument) {
    Expression& exists = ExistsNumbers();
    v.Bind(exists);
    ASSERT_TRUE(exists.Fingerprintable());
    ExpectReplayMatches(v, exists);
    // The count covers both runs inside ExpectReplayMatches: the recording accounts for the one
    // number.
    EXPECT_EQ(CountingNumbers::pulled, 1); // the replay by parts pulls nothing
}
