// The evaluation protocol shared by every node: the singular rule of operands, the error codes'
// exceptions, the value loop, the holder of nodes, and the default fingerprinting by value.
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/expressions/ExpressionHolder.h"
#include "relevance/engine/expressions/ExpressionResultLoop.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/expressions/ValueNotConverted.h"
#include "relevance/engine/expressions/tests/ExpressionTestVocabulary.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A global property of the vocabulary: "phrase" of the world.
PropertyExpression& Global(ExpressionTestVocabulary& v, const char* phrase) {
    return v.Make<PropertyExpression>(ConstData(ConstCString(phrase)), nullptr,
                                      &v.Make<WorldExpression>());
}

class ExpressionProtocolTest : public testing::Test {
protected:
    ExpressionTestVocabulary v;
    // Inspectors take memory from the arena of the running evaluation.
    InspectorAllocatorProvider provider{v.Arena()};
};

} // namespace

TEST(ThrowError, RaisesTheExceptionOfEachCodeAndIgnoresOthers) {
    EXPECT_NO_THROW(Expression::ThrowError(0));
    EXPECT_THROW(Expression::ThrowError(1), ArgumentDoesNotExist);
    EXPECT_THROW(Expression::ThrowError(2), ArgumentNotUnique);
    EXPECT_THROW(Expression::ThrowError(3), ValueNotConverted);
    EXPECT_NO_THROW(Expression::ThrowError(4));
}

TEST_F(ExpressionProtocolTest, ASingularOperandWithoutAValueIsError1) {
    PropertyExpression& missing = Global(v, "missing");
    v.Bind(missing);
    ASSERT_FALSE(missing.IsPlural());
    TentativeValue singular(missing);
    EXPECT_EQ(singular.GetFirst(), Expression::argumentDoesNotExist);
    // read as plural, the same stream is simply empty
    TentativeValue plural(missing, false);
    EXPECT_EQ(plural.GetFirst(), Expression::noError);
    EXPECT_FALSE(plural.HasValue());
}

TEST_F(ExpressionProtocolTest, ASecondValueOfASingularOperandIsError2AndNoThirdIsPulled) {
    // "number" is the singular phrase of the counting inspector: reading it as one value while
    // it has three.
    PropertyExpression& number = Global(v, "number");
    v.Bind(number);
    ASSERT_FALSE(number.IsPlural());

    struct Case {
        const char* name;
        std::function<Expression::Error(TentativeValue&)> second;
    };
    const Case cases[] = {
        {"advancing", [](TentativeValue& t) { return t.GetNext(); }},
        {"stopping", [](TentativeValue& t) { return t.Stop(); }},
    };
    for (const Case& c : cases) {
        CountingNumbers::pulled = 0;
        {
            TentativeValue operand(number);
            ASSERT_EQ(operand.GetFirst(), Expression::noError) << c.name;
            EXPECT_EQ(*static_cast<const std::int64_t*>(operand.Value()), 1);
            const Expression::Error error = c.second(operand);
            EXPECT_EQ(error, Expression::argumentNotUnique) << c.name;
            EXPECT_THROW(Expression::ThrowError(error), ArgumentNotUnique);
        }
        EXPECT_EQ(CountingNumbers::pulled, 2) << c.name;
        // the wrapper stopped the operand on its way out
        EXPECT_FALSE(number.HasValue()) << c.name;
    }
}

TEST_F(ExpressionProtocolTest, APluralOperandIsIteratedAndStoppedWithoutChecks) {
    PropertyExpression& numbers = Global(v, "numbers");
    v.Bind(numbers);
    ASSERT_TRUE(numbers.IsPlural());
    TentativeValue operand(numbers);
    ASSERT_EQ(operand.GetFirst(), Expression::noError);
    ASSERT_EQ(operand.GetNext(), Expression::noError);
    EXPECT_EQ(*static_cast<const std::int64_t*>(operand.Value()), 2);
    EXPECT_EQ(operand.Stop(), Expression::noError);
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 2);
}

TEST_F(ExpressionProtocolTest, ReleasingKeepsTheOperandOpenAndDestroyingStopsIt) {
    PropertyExpression& numbers = Global(v, "numbers");
    v.Bind(numbers);
    {
        TentativeValue operand(numbers);
        ASSERT_EQ(operand.GetFirst(), Expression::noError);
        operand.Release();
    }
    EXPECT_TRUE(numbers.HasValue());
    {
        TentativeValue operand(numbers);
        operand.DestroyValue();
        EXPECT_FALSE(numbers.HasValue());
    }
    EXPECT_EQ(CountingNumbers::pulled, 1);
}

TEST_F(ExpressionProtocolTest, TheValueLoopAppliesTheSingularRuleAndGivesTheArenaBack) {
    PropertyExpression& number = Global(v, "number");
    PropertyExpression& numbers = Global(v, "numbers");
    PropertyExpression& missing = Global(v, "missing");
    v.Bind(number);
    v.Bind(numbers);
    v.Bind(missing);

    const void* before = v.Arena().Top();
    {
        ExpressionResultLoop<TestInteger> loop(number, v.Arena());
        ASSERT_TRUE(loop.More());
        EXPECT_EQ((*loop).value, 1);
        v.Arena().Allocate(100);
        ++loop;
        EXPECT_EQ(loop.GetError(), Expression::argumentNotUnique);
        EXPECT_FALSE(number.HasValue());
    }
    EXPECT_EQ(v.Arena().Top(), before);

    std::vector<std::int64_t> seen;
    {
        ExpressionResultLoop<TestInteger> loop(numbers, v.Arena());
        for (; loop.More(); ++loop)
            seen.push_back((*loop).value);
        EXPECT_EQ(loop.GetError(), Expression::noError);
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));

    {
        ExpressionResultLoop<TestInteger> loop(missing, v.Arena());
        EXPECT_FALSE(loop.More());
        EXPECT_EQ(loop.GetError(), Expression::argumentDoesNotExist);
    }

    // abandoning a loop stops the expression
    CountingNumbers::pulled = 0;
    {
        ExpressionResultLoop<TestInteger> loop(numbers, v.Arena());
        EXPECT_TRUE(loop.More());
    }
    EXPECT_FALSE(numbers.HasValue());
    EXPECT_EQ(CountingNumbers::pulled, 1);
}

TEST_F(ExpressionProtocolTest, TheValueLoopGivesTheArenaBackWhenTheFirstValueThrows) {
    CountingNumbers::failAt = 1;
    PropertyExpression& numbers = Global(v, "numbers");
    v.Bind(numbers);
    const void* before = v.Arena().Top();
    EXPECT_THROW(ExpressionResultLoop<TestInteger>(numbers, v.Arena()), TestInspectorFailure);
    EXPECT_EQ(v.Arena().Top(), before);
    EXPECT_FALSE(numbers.HasValue());
}

TEST(MarkContent, SetsOnlyTheContentBit) {
    Fingerprinter fingerprint;
    fingerprint.AccumulateConstant(5);
    fingerprint.AccumulateConstant(7);
    const std::uint32_t sum = fingerprint.Sum();
    MarkContent(fingerprint);
    EXPECT_EQ(fingerprint.Sum(), sum);
    EXPECT_EQ(fingerprint.Bits(), Fingerprinter::contentBit);
}

namespace {

// A node that records the order in which the holder destroys nodes.
class Recorder : public ConstantExpression {
public:
    Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Recorder() override { log.push_back(id); }
    Error GetFirst() override { return noError; }
    void Bind(const Expression*, StackAllocatorBase&) override {}
    const char* GetExpressionName() const override { return "Recorder"; }

private:
    std::vector<int>& log;
    int id;
};

} // namespace

TEST(ExpressionHolder, ClearDestroysEveryNodeOnceNewestFirstAndEmptiesTheArena) {
    std::vector<int> log;
    ExpressionHolder holder;
    holder.Create<Recorder>(log, 1);
    holder.Create<Recorder>(log, 2);
    Recorder& third = holder.Create<Recorder>(log, 3);
    EXPECT_EQ(holder.Root(), &third);
    Recorder& coercion = holder.CreateRoot<Recorder>(log, 4);
    EXPECT_EQ(holder.Root(), &coercion);
    EXPECT_EQ(holder.NodeCount(), 3u);

    holder.Clear();
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(holder.Root(), nullptr);
    EXPECT_EQ(holder.NodeCount(), 0u);
    EXPECT_TRUE(holder.Arena().InFirstBlock());

    // a root that is the newest listed node is destroyed once; the destructor clears again
    log.clear();
    holder.Create<Recorder>(log, 5);
    holder.Clear();
    holder.Clear();
    EXPECT_EQ(log, (std::vector<int>{5}));
}

TEST(ExpressionHolder, HoldsMoreNodesThanFitInline) {
    std::vector<int> log;
    {
        ExpressionHolder holder;
        for (int i = 0; i < 450; ++i)
            holder.Create<Recorder>(log, i);
        EXPECT_EQ(holder.NodeCount(), 450u);
    }
    ASSERT_EQ(log.size(), 450u);
    EXPECT_EQ(log.front(), 449);
    EXPECT_EQ(log.back(), 0);
}
