// Filters and conditional branches: lazy filtering, how a condition passes or rejects a value,
// interruption checks, binding failures kept by an if, and fingerprints by parts.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/expressions/ComputedPropertyExpression.h"
#include "relevance/engine/expressions/IfExpression.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/WhoseExpression.h"
#include "relevance/engine/expressions/tests/ExpressionTreeTest.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::int64_t>;

class WhoseAndIfExpressionTest : public ExpressionTreeTest {
protected:
    Expression& It() { return v.Make<ItExpression>(); }
    // "greater than <bound> of it".
    Expression& ItAbove(Expression& bound) { return IndexedOf("greater than", bound, It()); }
    WhoseExpression& Whose(Expression& source, Expression& condition) {
        return v.Make<WhoseExpression>(&source, &condition);
    }
    IfExpression& If(Expression& condition, Expression& thenBranch, Expression& elseBranch) {
        return v.Make<IfExpression>(&condition, &thenBranch, &elseBranch);
    }
};

} // namespace

TEST_F(WhoseAndIfExpressionTest, AFilterTestsEachValueAsItIsPulled) {
    CountingNumbers::limit = 1000;
    PropertyExpression& numbers = Global("numbers");
    WhoseExpression& filter = Whose(numbers, ItAbove(Integer(1)));
    v.Bind(filter);
    EXPECT_TRUE(filter.IsPlural());
    InspectorAllocatorProvider provider(v.Arena());

    ASSERT_EQ(filter.GetFirst(), Expression::noError);
    EXPECT_EQ(static_cast<const TestInteger*>(filter.Value())->value, 2);
    EXPECT_EQ(CountingNumbers::pulled, 2);
    EXPECT_TRUE(filter.StateIsValid());
    ASSERT_EQ(filter.GetNext(), Expression::noError);
    EXPECT_EQ(static_cast<const TestInteger*>(filter.Value())->value, 3);
    EXPECT_EQ(CountingNumbers::pulled, 3);
    EXPECT_EQ(filter.Stop(), Expression::noError);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 3);
    EXPECT_TRUE(filter.StateIsValid());
}

TEST_F(WhoseAndIfExpressionTest, AValuePassesWhenNoneOfTheConditionsValuesIsFalse) {
    struct Case {
        const char* name;
        std::function<Expression&()> condition;
        Values passing;
    };
    const Case cases[] = {
        {"it > 2", [&]() -> Expression& { return ItAbove(Integer(2)); }, {3, 4, 5}},
        {"a condition without it",
         [&]() -> Expression& { return Global("truth"); },
         {1, 2, 3, 4, 5}},
        {"false", [&]() -> Expression& { return Global("falsehood"); }, {}},
        // a plural condition with no values lets every value pass
        {"truths whose (false)",
         [&]() -> Expression& { return Whose(Global("truths"), Global("falsehood")); },
         {1, 2, 3, 4, 5}},
        // a singular condition without a value (error 1) rejects silently
        {"it > missing", [&]() -> Expression& { return ItAbove(Global("missing")); }, {}},
        // ... and so does one with a second value (error 2)
        {"it > number", [&]() -> Expression& { return ItAbove(Global("number")); }, {}},
        // an inspector failure for 2 rejects 2 only
        {"brittle of it", [&]() -> Expression& { return Of("brittle", It()); }, {1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        CountingNumbers::limit = 5;
        const auto result = Run(Whose(Global("numbers"), c.condition()));
        EXPECT_EQ(result.error, Expression::noError) << c.name;
        EXPECT_EQ(result.values, c.passing) << c.name;
    }
}

TEST_F(WhoseAndIfExpressionTest, AFilteredSingularSourceMayYieldNothing) {
    WhoseExpression& none = Whose(Global("seven"), Global("falsehood"));
    v.Bind(none);
    EXPECT_FALSE(none.IsPlural());
    EXPECT_TRUE(v.Evaluate(none).values.empty());
    // its consumer applies the singular rule to it
    const auto doubled = Run(Of("double", Whose(Global("seven"), Global("falsehood"))));
    EXPECT_EQ(doubled.error, Expression::argumentDoesNotExist);
    EXPECT_EQ(Run(Of("double", Whose(Global("seven"), Global("truth")))).values, (Values{14}));
}

TEST_F(WhoseAndIfExpressionTest, EveryRunOf256RejectedValuesIsCheckedForInterruption) {
    CountingNumbers::limit = 1000;
    // the source checks after each further value itself: measure that first
    Run(Global("raw numbers"));
    const int sourceChecks = v.interrupter.checks;
    EXPECT_EQ(sourceChecks, 999);

    v.interrupter.checks = 0;
    EXPECT_TRUE(Run(Whose(Global("raw numbers"), Global("falsehood"))).values.empty());
    // after the rejected values 256, 512 and 768
    EXPECT_EQ(v.interrupter.checks - sourceChecks, 3);

    // an interruption passes out of the filter, which stops its source
    v.interrupter.checks = 0;
    v.interrupter.throwAt = 300;
    PropertyExpression& numbers = Global("raw numbers");
    WhoseExpression& filter = Whose(numbers, Global("falsehood"));
    v.Bind(filter);
    EXPECT_THROW(v.Evaluate(filter), TestInterruption);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_FALSE(filter.HasValue());
}

TEST_F(WhoseAndIfExpressionTest, EveryRunOf256TrueConditionValuesIsCheckedForInterruption) {
    CountingNumbers::limit = 600;
    // (truth) of numbers: 600 true values for the one source value
    Run(Global("numbers"));
    const int sourceChecks = v.interrupter.checks;
    v.interrupter.checks = 0;
    auto& condition =
        v.Make<ComputedPropertyExpression>(&Global("numbers"), &Global("truth"), false);
    EXPECT_EQ(Run(Whose(Global("seven"), condition)).values, (Values{7}));
    EXPECT_EQ(v.interrupter.checks - sourceChecks, 2);
}

TEST_F(WhoseAndIfExpressionTest, AnInterruptionInsideTheConditionIsNotSwallowed) {
    // the condition's own source is interrupted at its second value
    v.interrupter.throwAt = 1;
    auto& condition =
        v.Make<ComputedPropertyExpression>(&Global("numbers"), &Global("truth"), false);
    PropertyExpression& source = Global("seven");
    WhoseExpression& filter = Whose(source, condition);
    v.Bind(filter);
    EXPECT_THROW(v.Evaluate(filter), TestInterruption);
    EXPECT_FALSE(source.HasValue());
    EXPECT_TRUE(filter.StateIsValid());
}

TEST_F(WhoseAndIfExpressionTest, BindingRequiresABooleanCondition) {
    EXPECT_THROW(v.Bind(Whose(Global("numbers"), Global("seven"))), BooleanExpressionRequired);
    // a plural condition is allowed
    EXPECT_NO_THROW(v.Bind(Whose(Global("numbers"), Global("truths"))));
}

TEST_F(WhoseAndIfExpressionTest, AFilterFingerprintsAsItsSourceWhenTheConditionIsKnown) {
    WhoseExpression& filter = Whose(Global("raw numbers"), ItAbove(Integer(1)));
    v.Bind(filter);
    ASSERT_TRUE(filter.Fingerprintable());
    EXPECT_FALSE(filter.DependencyOnItKnown()); // raw numbers' dependency is unknown

    InspectorAllocatorProvider provider(v.Arena());
    Fingerprinter recorded;
    std::uint32_t word = 0;
    EvaluationPathWriter path(word);
    path.Write(true);
    Values values;
    Expression::Error error = filter.GetFirstWithFingerprint(recorded, path);
    while (error == Expression::noError && filter.HasValue()) {
        values.push_back(static_cast<const TestInteger*>(filter.Value())->value);
        error = filter.GetNextWithFingerprint(recorded, path);
    }
    EXPECT_EQ(values, (Values{2, 3}));
    // every source value was fingerprinted, also the rejected one
    Fingerprinter expected;
    for (std::int64_t value : {1, 2, 3})
        expected.Accumulate(ConstData(&value, sizeof value));
    EXPECT_EQ(recorded.Sum(), expected.Sum());

    Fingerprinter replayed;
    EvaluationPathReader reader(word);
    reader.Read();
    EXPECT_EQ(filter.Fingerprint(replayed, reader), Expression::noError);
    EXPECT_EQ(replayed.Sum(), recorded.Sum());
    EXPECT_EQ(replayed.Bits(), recorded.Bits());

    // a source whose values have no fingerprint function leaves the filter unfingerprintable
    WhoseExpression& greetings = Whose(Global("greeting"), Global("truth"));
    v.Bind(greetings);
    EXPECT_FALSE(greetings.Fingerprintable());
}

TEST_F(WhoseAndIfExpressionTest, AnIfYieldsTheValuesOfTheChosenBranch) {
    CountingNumbers::limit = 3;
    EXPECT_EQ(Run(If(Global("truth"), Global("numbers"), Global("seven"))).values,
              (Values{1, 2, 3}));
    EXPECT_EQ(Run(If(Global("falsehood"), Global("numbers"), Global("seven"))).values, (Values{7}));

    IfExpression& node = If(Global("truth"), Global("seven"), Global("numbers"));
    v.Bind(node);
    EXPECT_TRUE(node.IsPlural());
    EXPECT_EQ(node.Type(), v.Registry().IntegerType());

    // the chosen branch is read lazily and stopped with the node
    CountingNumbers::pulled = 0;
    IfExpression& lazy = If(Global("truth"), Global("numbers"), Global("seven"));
    v.Bind(lazy);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(lazy.GetFirst(), Expression::noError);
    EXPECT_EQ(lazy.Stop(), Expression::noError);
    EXPECT_EQ(CountingNumbers::pulled, 1);
    EXPECT_TRUE(lazy.StateIsValid());
}

TEST_F(WhoseAndIfExpressionTest, TheConditionMustHaveExactlyOneValue) {
    EXPECT_EQ(Run(If(IndexedOf("greater than", Global("missing"), Global("seven")), Global("seven"),
                     Global("seven")))
                  .error,
              Expression::argumentDoesNotExist);
    // it is evaluated as "greater than (number) of seven", with three index values
    EXPECT_EQ(Run(If(IndexedOf("greater than", Global("number"), Global("seven")), Global("seven"),
                     Global("seven")))
                  .error,
              Expression::argumentNotUnique);
}

TEST_F(WhoseAndIfExpressionTest, ABranchThatFailsToBindFailsOnlyTheEvaluationsThatChooseIt) {
    struct Case {
        const char* name;
        bool thenFails;
        bool condition;
        std::optional<Values> values; // none: the kept failure is thrown
    };
    const Case cases[] = {
        {"else fails, true", false, true, Values{7}},
        {"else fails, false", false, false, std::nullopt},
        {"then fails, false", true, false, Values{7}},
        {"then fails, true", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Expression& undefined = Global("no such property");
        Expression& fine = Global("seven");
        IfExpression& node = If(Global(c.condition ? "truth" : "falsehood"),
                                c.thenFails ? undefined : fine, c.thenFails ? fine : undefined);
        v.Bind(node);
        EXPECT_EQ(node.FailedBranch(), &undefined) << c.name;
        EXPECT_EQ(node.GetLeaf().size(), 2u) << c.name;
        if (c.values) {
            EXPECT_EQ(v.Evaluate(node).values, *c.values) << c.name;
            continue;
        }
        for (int evaluation = 0; evaluation < 2; ++evaluation) {
            try {
                v.Evaluate(node);
                ADD_FAILURE() << c.name;
            } catch (const OperationNotDefined& e) {
                EXPECT_EQ(e.OperationName(), ConstData("no such property")) << c.name;
            }
        }
        EXPECT_TRUE(node.StateIsValid()) << c.name;
    }
}

TEST_F(WhoseAndIfExpressionTest, BindingAnIfChecksItsConditionAndBranchTypes) {
    EXPECT_THROW(v.Bind(If(Global("seven"), Global("seven"), Global("seven"))),
                 BooleanExpressionRequired);
    EXPECT_THROW(v.Bind(If(Global("truths"), Global("seven"), Global("seven"))),
                 SingularExpressionRequired);
    EXPECT_THROW(v.Bind(If(Global("truth"), Global("seven"), Global("greeting"))),
                 IncompatibleTypes);
    // both branches failing: the else-branch's failure passes out
    try {
        v.Bind(If(Global("truth"), Global("nothing here"), Global("nor here")));
        ADD_FAILURE();
    } catch (const OperationNotDefined& e) {
        EXPECT_EQ(e.OperationName(), ConstData("nor here"));
    }
}

TEST_F(WhoseAndIfExpressionTest, AnIfRecordsItsChoiceAndReplaysIt) {
    CountingNumbers::limit = 2;
    IfExpression& node = If(Global("truth"), Global("raw numbers"), Global("seven"));
    v.Bind(node);
    ASSERT_TRUE(node.Fingerprintable());

    InspectorAllocatorProvider provider(v.Arena());
    Fingerprinter recorded;
    std::uint32_t word = 0;
    EvaluationPathWriter path(word);
    path.Write(true);
    Expression::Error error = node.GetFirstWithFingerprint(recorded, path);
    while (error == Expression::noError && node.HasValue())
        error = node.GetNextWithFingerprint(recorded, path);
    ASSERT_EQ(error, Expression::noError);
    EXPECT_EQ(word, 0b11u); // the marker, then "then"

    Fingerprinter expected;
    expected.AccumulateConstant('?');
    Fingerprinter content;
    for (std::int64_t value : {1, 2})
        content.Accumulate(ConstData(&value, sizeof value));
    expected.Combine(content);
    EXPECT_EQ(recorded.Sum(), expected.Sum());
    EXPECT_EQ(recorded.Bits(), Fingerprinter::contentBit);

    auto replay = [&](std::uint32_t recordedPath) {
        Fingerprinter replayed;
        EvaluationPathReader reader(recordedPath);
        reader.Read();
        EXPECT_EQ(node.Fingerprint(replayed, reader), Expression::noError);
        return replayed;
    };
    EXPECT_EQ(replay(word).Sum(), recorded.Sum());
    EXPECT_EQ(replay(word).Bits(), recorded.Bits());
    // a path that chose the else-branch replays that branch: "seven" adds nothing but the "?"
    EXPECT_EQ(replay(0b10u).Sum(), static_cast<std::uint32_t>('?'));
}

TEST_F(WhoseAndIfExpressionTest, AReplayedOperandThatTakesAnotherBranchDoesNotMatch) {
    IfExpression& node = If(Global("truth"), Global("seven"), Global("seven"));
    v.Bind(node);
    InspectorAllocatorProvider provider(v.Arena());
    struct Case {
        std::uint32_t recorded; // the marker, then the branch bits
        bool matches;
    };
    const Case cases[] = {{0b11u, true}, {0b10u, false}};
    for (const Case& c : cases) {
        Fingerprinter fingerprint;
        EvaluationPathReader reader(c.recorded);
        reader.Read();
        TentativeValue operand(node);
        if (c.matches) {
            EXPECT_EQ(operand.GetFirst(fingerprint, reader), Expression::noError);
            EXPECT_EQ(operand.Stop(fingerprint, reader), Expression::noError);
        } else {
            EXPECT_THROW(operand.GetFirst(fingerprint, reader), EvaluationPathsDontMatch);
        }
    }
    EXPECT_FALSE(node.HasValue());
}
