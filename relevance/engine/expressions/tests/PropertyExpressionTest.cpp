// Property and computed property nodes over the test vocabulary: laziness, the getter steps of
// plain, iterated and aggregate properties, the indexed form, errors, interruption, arena reuse
// and fingerprints.
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/expressions/ComputedPropertyExpression.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/tests/ExpressionTreeTest.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::int64_t>;

class PropertyExpressionTest : public ExpressionTreeTest {};

} // namespace

TEST_F(PropertyExpressionTest, ValuesArePulledOneAtATime) {
    CountingNumbers::limit = 1000;
    PropertyExpression& numbers = Global("numbers");
    v.Bind(numbers);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(numbers.GetFirst(), Expression::noError);
    EXPECT_EQ(CountingNumbers::pulled, 1);
    ASSERT_EQ(numbers.GetNext(), Expression::noError);
    EXPECT_EQ(static_cast<const TestInteger*>(numbers.Value())->value, 2);
    EXPECT_EQ(CountingNumbers::pulled, 2);
    EXPECT_EQ(numbers.Stop(), Expression::noError);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 2);
}

TEST_F(PropertyExpressionTest, YieldsTheValuesOfEachFormOfProperty) {
    struct Case {
        const char* name;
        std::function<Expression&()> build;
        std::int64_t limit;
        Values values;
    };
    const Case cases[] = {
        {"numbers", [&]() -> Expression& { return Global("numbers"); }, 3, {1, 2, 3}},
        {"doubles of numbers",
         [&]() -> Expression& { return Of("doubles", Global("numbers")); },
         3,
         {2, 4, 6}},
        // a getter that has no value for an object skips it
        {"odds of numbers",
         [&]() -> Expression& { return Of("odds", Global("numbers")); },
         5,
         {1, 3, 5}},
        {"numbers, none", [&]() -> Expression& { return Global("numbers"); }, 0, {}},
        {"item 2 of numbers",
         [&]() -> Expression& { return IndexedOf("item", Integer(2), Global("numbers")); },
         3,
         {201, 202, 203}},
        {"frameds of numbers",
         [&]() -> Expression& { return Of("frameds", Global("numbers")); },
         2,
         {-1, 10, 20, 99}},
    };
    for (const Case& c : cases) {
        CountingNumbers::limit = c.limit;
        const auto result = Run(c.build());
        EXPECT_EQ(result.error, Expression::noError) << c.name;
        EXPECT_EQ(result.values, c.values) << c.name;
    }
}

TEST_F(PropertyExpressionTest, AnAggregateWithoutArgumentValuesCallsOnlyItsInitialAndFinalGetters) {
    CountingNumbers::limit = 0;
    const auto result = Run(Of("frameds", Global("numbers")));
    EXPECT_EQ(result.values, (Values{-1, 99}));
    EXPECT_EQ(expressiontest::framedCalls, (std::vector<std::string>{"initial", "final"}));
}

TEST_F(PropertyExpressionTest, StoppingOnAnInitialOrFinalValueLeavesTheParameterAlone) {
    CountingNumbers::limit = 2;
    PropertyExpression& numbers = Global("numbers");
    PropertyExpression& framed = Of("frameds", numbers);
    v.Bind(framed);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(framed.GetFirst(), Expression::noError);
    EXPECT_EQ(static_cast<const TestInteger*>(framed.Value())->value, -1);
    EXPECT_EQ(framed.Stop(), Expression::noError);
    EXPECT_EQ(CountingNumbers::pulled, 0);

    ASSERT_EQ(framed.GetFirst(), Expression::noError);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(framed.GetNext(), Expression::noError);
    EXPECT_EQ(static_cast<const TestInteger*>(framed.Value())->value, 99);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(framed.Stop(), Expression::noError);
    EXPECT_TRUE(framed.StateIsValid());
}

TEST_F(PropertyExpressionTest, TheIndexIsEvaluatedOncePerObjectValueWithItDenotingThatValue) {
    auto& it = v.Make<ItExpression>();
    const auto result = Run(IndexedOf("item", it, Global("numbers")));
    EXPECT_EQ(result.values, (Values{101, 202, 303}));
}

TEST_F(PropertyExpressionTest, ANegativeIndexToANumberedPropertyNeverReachesTheGetter) {
    struct Case {
        std::int64_t index;
        Values values;
        int calls;
    };
    const Case cases[] = {
        {-1, {}, 0},
        {INT64_MIN, {}, 0},
        {0, {7}, 1},
        {4, {407}, 1},
    };
    for (const Case& c : cases) {
        expressiontest::getterCalls = 0;
        const auto result = Run(IndexedOf("item", Integer(c.index), Global("seven")));
        EXPECT_EQ(result.error, Expression::noError) << c.index;
        EXPECT_EQ(result.values, c.values) << c.index;
        EXPECT_EQ(expressiontest::getterCalls, c.calls) << c.index;
    }
}

TEST_F(PropertyExpressionTest, ASingularParameterMustHaveExactlyOneValue) {
    // "double of missing": no value; "double of number": three values, of which only two are
    // pulled before the error
    const auto none = Run(Of("double", Global("missing")));
    EXPECT_EQ(none.error, Expression::argumentDoesNotExist);
    EXPECT_TRUE(none.values.empty());

    CountingNumbers::limit = 3;
    const auto many = Run(Of("double", Global("number")));
    EXPECT_EQ(many.error, Expression::argumentNotUnique);
    EXPECT_EQ(many.values, (Values{2}));
    EXPECT_EQ(CountingNumbers::pulled, 2);
}

TEST_F(PropertyExpressionTest, StoppingASingularParameterWithASecondValueIsError2) {
    PropertyExpression& number = Global("number");
    PropertyExpression& doubled = Of("double", number);
    v.Bind(doubled);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(doubled.GetFirst(), Expression::noError);
    EXPECT_EQ(doubled.Stop(), Expression::argumentNotUnique);
    EXPECT_FALSE(number.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 2);
}

TEST_F(PropertyExpressionTest, BindingFailsForAPhraseThatTheTypesDoNotDefine) {
    struct Case {
        const char* phrase;
        bool global;
    };
    const Case cases[] = {{"no such thing", true}, {"greater than", true}, {"seven", false}};
    for (const Case& c : cases) {
        Expression& node =
            c.global ? static_cast<Expression&>(Global(c.phrase)) : Of(c.phrase, Integer(1));
        try {
            v.Bind(node);
            ADD_FAILURE() << c.phrase;
        } catch (const OperationNotDefined& e) {
            EXPECT_EQ(e.OperationName(), ConstData(ConstCString(c.phrase)));
        }
    }
}

TEST_F(PropertyExpressionTest, AnInspectorFailurePassesOutAndReleasesTheParameter) {
    CountingNumbers::failAt = 2;
    PropertyExpression& numbers = Global("numbers");
    PropertyExpression& doubles = Of("doubles", numbers);
    v.Bind(doubles);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(doubles.GetFirst(), Expression::noError);
    EXPECT_THROW(doubles.GetNext(), TestInspectorFailure);
    EXPECT_FALSE(doubles.HasValue());
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_TRUE(doubles.StateIsValid());
}

TEST_F(PropertyExpressionTest, FurtherValuesOfAnIteratedGetterAreCheckedForInterruption) {
    CountingNumbers::limit = 5;
    EXPECT_EQ(Run(Global("numbers")).values.size(), 5u);
    // after values 2 to 5, not after the first
    EXPECT_EQ(v.interrupter.checks, 4);

    v.interrupter.checks = 0;
    v.interrupter.throwAt = 2;
    PropertyExpression& numbers = Global("numbers");
    v.Bind(numbers);
    EXPECT_THROW(v.Evaluate(numbers), TestInterruption);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 5 + 3);
}

TEST_F(PropertyExpressionTest, GetterMemoryIsReclaimedWhenThePropertyAdvances) {
    PropertyExpression& numbers = Global("numbers");
    v.Bind(numbers);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(numbers.GetFirst(), Expression::noError);
    const void* first = CountingNumbers::lastScratch;
    ASSERT_EQ(numbers.GetNext(), Expression::noError);
    EXPECT_EQ(CountingNumbers::lastScratch, first);
    ASSERT_EQ(numbers.GetNext(), Expression::noError);
    EXPECT_EQ(CountingNumbers::lastScratch, first);
    EXPECT_EQ(numbers.Stop(), Expression::noError);
}

TEST_F(PropertyExpressionTest, AComputedPropertyMapsEveryOuterValue) {
    auto inner = [&](const char* phrase) -> Expression& {
        return Of(phrase, v.Make<ItExpression>());
    };
    CountingNumbers::limit = 4;
    EXPECT_EQ(
        Run(v.Make<ComputedPropertyExpression>(&Global("numbers"), &inner("double"), false)).values,
        (Values{2, 4, 6, 8}));
    // an outer value for which a plural inner part is empty contributes nothing
    EXPECT_EQ(
        Run(v.Make<ComputedPropertyExpression>(&Global("numbers"), &inner("odds"), false)).values,
        (Values{1, 3}));
    // a singular inner part without a value is error 1
    const auto singular =
        Run(v.Make<ComputedPropertyExpression>(&Global("numbers"), &inner("odd"), false));
    EXPECT_EQ(singular.values, (Values{1}));
    EXPECT_EQ(singular.error, Expression::argumentDoesNotExist);
}

TEST_F(PropertyExpressionTest, AComputedPropertyIsPluralWhenEitherPartIs) {
    auto& single = v.Make<ComputedPropertyExpression>(&Global("seven"), &Integer(1), false);
    auto& outerPlural = v.Make<ComputedPropertyExpression>(&Global("numbers"), &Integer(1), false);
    auto& innerPlural =
        v.Make<ComputedPropertyExpression>(&Global("seven"), &Global("numbers"), false);
    v.Bind(single);
    v.Bind(outerPlural);
    v.Bind(innerPlural);
    EXPECT_FALSE(single.IsPlural());
    EXPECT_TRUE(outerPlural.IsPlural());
    EXPECT_TRUE(innerPlural.IsPlural());
    EXPECT_EQ(v.Evaluate(innerPlural).values, (Values{1, 2, 3}));
}

namespace {

struct Recorded {
    Expression::Error error = Expression::noError;
    Values values;
    std::uint32_t sum = 0;
    std::uint32_t bits = 0;
    std::uint32_t path = 0;
};

// One fingerprinted evaluation of a bound integer expression, read as plural.
Recorded RecordFingerprint(ExpressionTestVocabulary& v, Expression& root) {
    InspectorAllocatorProvider provider(v.Arena());
    Recorded recorded;
    Fingerprinter fingerprint;
    EvaluationPathWriter path(recorded.path);
    path.Write(true);
    TentativeValue value(root, false);
    recorded.error = value.GetFirst(fingerprint, path);
    while (recorded.error == Expression::noError && value.HasValue()) {
        recorded.values.push_back(static_cast<const TestInteger*>(value.Value())->value);
        recorded.error = value.GetNext(fingerprint, path);
    }
    recorded.sum = fingerprint.Sum();
    recorded.bits = fingerprint.Bits();
    return recorded;
}

// The replay of a recorded evaluation: the fingerprint it would produce now.
Fingerprinter Replay(ExpressionTestVocabulary& v, Expression& root, std::uint32_t path) {
    InspectorAllocatorProvider provider(v.Arena());
    Fingerprinter fingerprint;
    EvaluationPathReader reader(path);
    reader.Read(); // the marker
    EXPECT_EQ(root.Fingerprint(fingerprint, reader), Expression::noError);
    return fingerprint;
}

std::uint32_t ContentSum(const Values& values) {
    Fingerprinter expected;
    for (std::int64_t value : values)
        expected.Accumulate(ConstData(&value, sizeof value));
    return expected.Sum();
}

} // namespace

TEST_F(PropertyExpressionTest, AReplayedFingerprintReproducesTheRecordedOne) {
    // doubles depends only on its parameter: it fingerprints by parts, and the raw numbers
    // (no fingerprint function) by value
    PropertyExpression& doubles = Of("doubles", Global("raw numbers"));
    v.Bind(doubles);
    ASSERT_TRUE(doubles.Fingerprintable());
    const Recorded recorded = RecordFingerprint(v, doubles);
    EXPECT_EQ(recorded.values, (Values{2, 4, 6}));
    EXPECT_EQ(recorded.sum, ContentSum({1, 2, 3}));
    EXPECT_EQ(recorded.bits, Fingerprinter::contentBit);

    const Fingerprinter replayed = Replay(v, doubles, recorded.path);
    EXPECT_EQ(replayed.Sum(), recorded.sum);
    EXPECT_EQ(replayed.Bits(), recorded.bits);

    // the state changed: the replay tells
    CountingNumbers::limit = 2;
    EXPECT_NE(Replay(v, doubles, recorded.path).Sum(), recorded.sum);
}

TEST_F(PropertyExpressionTest, AComputedPropertyKeepingItsOuterValueReplaysItsPath) {
    auto& item = IndexedOf("item", Integer(1), Global("raw numbers"));
    v.Bind(item);
    ASSERT_TRUE(item.Fingerprintable());
    const Recorded recorded = RecordFingerprint(v, item);
    EXPECT_EQ(recorded.values, (Values{101, 102, 103}));
    const Fingerprinter replayed = Replay(v, item, recorded.path);
    EXPECT_EQ(replayed.Sum(), recorded.sum);
    EXPECT_EQ(replayed.Bits(), recorded.bits);
}

TEST_F(PropertyExpressionTest, AResultWithoutAFingerprintFunctionIsNotFingerprintable) {
    // "greeting": a string (a type without fingerprint function) from a getter whose
    // dependencies are unknown
    PropertyExpression& greeting = Global("greeting");
    PropertyExpression& absent = Global("absent");
    v.Bind(greeting);
    v.Bind(absent);
    EXPECT_FALSE(greeting.Fingerprintable());
    EXPECT_FALSE(greeting.DependencyOnItKnown());
    // an unknown dependency with a fingerprinted result type: by value
    EXPECT_TRUE(absent.Fingerprintable());
}

TEST_F(PropertyExpressionTest, FingerprintByValueOfASingularNodeWithoutAValueIsError1) {
    // "absent" has no fingerprint function, so its node fingerprints by value
    PropertyExpression& absent = Global("absent");
    PropertyExpression& missing = Global("missing");
    v.Bind(absent);
    v.Bind(missing);
    std::uint32_t word = 1;

    Fingerprinter byValue;
    EvaluationPathReader path(word);
    EXPECT_EQ(absent.Fingerprint(byValue, path), Expression::argumentDoesNotExist);
    EXPECT_EQ(byValue.Bits(), Fingerprinter::contentBit);
    EXPECT_EQ(byValue.Sum(), 0u);

    // "missing" depends only on its (world) parameter: by parts it adds nothing at all
    Fingerprinter byParts;
    EXPECT_EQ(missing.Fingerprint(byParts, path), Expression::noError);
    EXPECT_EQ(byParts.Bits(), 0u);
    EXPECT_EQ(byParts.Sum(), 0u);
}
