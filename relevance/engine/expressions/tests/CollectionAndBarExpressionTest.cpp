// Collections (";") and bars ("|"), and a filter over a collection.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/BarExpression.h"
#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CollectionExpression.h"
#include "relevance/engine/expressions/NumberOfExpression.h"
#include "relevance/engine/expressions/WhoseExpression.h"
#include "relevance/engine/expressions/tests/OperatorTestVocabulary.h"

#include <gtest/gtest.h>

namespace {

class CollectionAndBarTest : public testing::Test {
protected:
    Expression& Phrase(const char* phrase) { return Global(v, phrase); }
    Expression& Collect(Expression& left, Expression& right) {
        return v.Make<CollectionExpression>(&left, &right);
    }
    Expression& Bar(Expression& left, Expression& right) {
        return v.Make<BarExpression>(&left, &right);
    }

    ExpressionTestVocabulary v;
    OperatorTestVocabulary operators;
};

} // namespace

// A collection over a collection continues its chain; over a bar it starts one.
TEST_F(CollectionAndBarTest, ACollectionChainsOnlyOntoALeftCollection) {
    Expression& first = Collect(Number(v, 1), Number(v, 2));
    Expression& second = Collect(first, Number(v, 3));
    EXPECT_EQ(first.ChainedOperand(), nullptr);
    EXPECT_EQ(second.ChainedOperand(), &first);
    EXPECT_EQ(Collect(Number(v, 4), first).ChainedOperand(), nullptr);
    EXPECT_EQ(Collect(Bar(Number(v, 5), Number(v, 6)), Number(v, 7)).ChainedOperand(), nullptr);
}

TEST_F(CollectionAndBarTest, ACollectionYieldsTheLeftValuesThenTheRightOnes) {
    Expression& list = Collect(Number(v, 1), Collect(Number(v, 2), Number(v, 3)));
    v.Bind(list);
    EXPECT_TRUE(list.IsPlural());
    EXPECT_EQ(list.Type(), v.Registry().IntegerType());
    EXPECT_TRUE(Same(v.Evaluate(list), {1, 2, 3}, Expression::noError));
    EXPECT_TRUE(list.StateIsValid());

    Expression& numbers = Collect(Phrase("numbers"), Phrase("numbers"));
    v.Bind(numbers);
    EXPECT_TRUE(Same(v.Evaluate(numbers), {1, 2, 3, 1, 2, 3}, Expression::noError));
}

TEST_F(CollectionAndBarTest, AnEmptyPluralLeftSideGivesTheRightSideOnly) {
    CountingNumbers::limit = 0;
    Expression& list = Collect(Phrase("numbers"), Phrase("seven"));
    v.Bind(list);
    EXPECT_TRUE(Same(v.Evaluate(list), {7}, Expression::noError));
    // the recording adds ";" before the right side exactly as the replay does
    ExpectReplayMatches(v, list);
}

TEST_F(CollectionAndBarTest, ASingularLeftSideWithoutValueIsError1AndTheRightIsNeverRead) {
    Expression& list = Collect(Phrase("missing"), Phrase("numbers"));
    v.Bind(list);
    EXPECT_TRUE(Same(v.Evaluate(list), {}, Expression::argumentDoesNotExist));
    EXPECT_EQ(CountingNumbers::pulled, 0);

    // a singular side with a second value is error 2 when the collection moves on
    Expression& twice = Collect(Phrase("number"), Phrase("seven"));
    v.Bind(twice);
    EXPECT_TRUE(Same(v.Evaluate(twice), {1}, Expression::argumentNotUnique));
    EXPECT_TRUE(twice.StateIsValid());
}

TEST_F(CollectionAndBarTest, StoppingACollectionStopsTheSideThatHoldsTheValue) {
    CountingNumbers::limit = 1000;
    Expression& list = Collect(Phrase("numbers"), Phrase("numbers"));
    v.Bind(list);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(list.GetFirst(), Expression::noError);
    ASSERT_EQ(list.GetNext(), Expression::noError);
    EXPECT_EQ(*static_cast<const std::int64_t*>(list.Value()), 2);
    EXPECT_EQ(list.Stop(), Expression::noError);
    EXPECT_FALSE(list.HasValue());
    EXPECT_TRUE(list.StateIsValid());
    EXPECT_EQ(CountingNumbers::pulled, 2);
}

TEST_F(CollectionAndBarTest, SidesWithoutACommonTypeDoNotBind) {
    EXPECT_THROW(v.Bind(Collect(Phrase("seven"), Phrase("greeting"))), IncompatibleTypes);
    EXPECT_THROW(v.Bind(Bar(Phrase("seven"), Phrase("truth"))), IncompatibleTypes);
    EXPECT_THROW(v.Bind(Bar(Phrase("numbers"), Phrase("seven"))), SingularExpressionRequired);
    EXPECT_THROW(v.Bind(Bar(Phrase("seven"), Phrase("numbers"))), SingularExpressionRequired);
}

TEST_F(CollectionAndBarTest, AFilterOverACollectionKeepsTheValuesThatPass) {
    // (1;2;3) whose (it > 1), "it > 1" being "1 < it"
    Expression& list = Collect(Number(v, 1), Collect(Number(v, 2), Number(v, 3)));
    Expression& condition = v.Make<BinaryOperatorExpression>(&Number(v, 1), &v.Make<ItExpression>(),
                                                             BinaryOperatorID::lessThan);
    Expression& filtered = v.Make<WhoseExpression>(&list, &condition);
    v.Bind(filtered);
    EXPECT_TRUE(Same(v.Evaluate(filtered), {2, 3}, Expression::noError));
    EXPECT_TRUE(filtered.StateIsValid());
}

TEST_F(CollectionAndBarTest, ABarGivesTheRightValueWhenTheLeftSideFails) {
    struct Case {
        const char* name;
        Expression& left;
        Expression& right;
        std::vector<std::int64_t> values;
        Expression::Error error;
    };
    const Case cases[] = {
        {"left has a value", Phrase("seven"), Phrase("missing"), {7}, Expression::noError},
        {"left has none", Phrase("missing"), Phrase("seven"), {7}, Expression::noError},
        {"neither has one",
         Phrase("missing"),
         Phrase("missing"),
         {},
         Expression::argumentDoesNotExist},
        // the left side's failure is an inspector exception
        {"left throws",
         v.Make<BinaryOperatorExpression>(&Number(v, 1), &Number(v, -1), BinaryOperatorID::divide),
         Phrase("seven"),
         {7},
         Expression::noError},
        // advancing past a left side with two values is error 2
        {"left has two values",
         Phrase("number"),
         Phrase("seven"),
         {1},
         Expression::argumentNotUnique},
    };
    for (const Case& c : cases) {
        Expression& bar = Bar(c.left, c.right);
        v.Bind(bar);
        EXPECT_FALSE(bar.IsPlural());
        EXPECT_TRUE(Same(v.Evaluate(bar), c.values, c.error)) << c.name;
        EXPECT_FALSE(bar.HasValue()) << c.name;
        EXPECT_TRUE(bar.StateIsValid()) << c.name;
    }
}

TEST_F(CollectionAndBarTest, ABarNeverSwallowsAnInterruption) {
    // "number of numbers" checks for interruption after each further number; the interrupter
    // interrupts at the first check.
    CountingNumbers::limit = 10;
    Expression& bar = Bar(v.Make<NumberOfExpression>(&Phrase("numbers")), Phrase("seven"));
    v.Bind(bar);
    EXPECT_TRUE(Same(v.Evaluate(bar), {10}, Expression::noError));
    const int checks = v.interrupter.checks;
    ASSERT_GT(checks, 0);

    v.interrupter.checks = 0;
    v.interrupter.throwAt = 1;
    CountingNumbers::pulled = 0;
    EXPECT_THROW(v.Evaluate(bar), TestInterruption);
    EXPECT_EQ(CountingNumbers::pulled, 2);
    EXPECT_FALSE(bar.HasValue());
    EXPECT_TRUE(bar.StateIsValid());
}

TEST_F(CollectionAndBarTest, ABarIsFingerprintedByValue) {
    Expression& bar = Bar(Phrase("missing"), Phrase("seven"));
    v.Bind(bar);
    EXPECT_TRUE(bar.Fingerprintable());
    const Recorded recorded = ExpectReplayMatches(v, bar);
    Fingerprinter seven;
    MarkContent(seven);
    seven << TestInteger{7};
    EXPECT_EQ(recorded.fingerprint.Sum(), seven.Sum());
}
