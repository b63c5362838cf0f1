// Tuples ("a, b, c") and their items ("item N of", "items N of").
#include "relevance/engine/expressions/TupleExpression.h"
#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CollectionExpression.h"
#include "relevance/engine/expressions/ItemOfExpression.h"
#include "relevance/engine/expressions/TupleErrors.h"
#include "relevance/engine/expressions/tests/OperatorTestVocabulary.h"
#include "relevance/engine/registry/TupleNode.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class TupleExpressionTest : public testing::Test {
protected:
    Expression& Phrase(const char* phrase) { return Global(v, phrase); }
    // The tuple of `members`, a right-nested chain ending in a world node.
    Expression& Tuple(std::initializer_list<Expression*> members) {
        Expression* tuple = &v.Make<WorldExpression>();
        for (auto it = std::rbegin(members); it != std::rend(members); ++it)
            tuple = &v.Make<TupleExpression>(*it, tuple);
        return *tuple;
    }
    Expression& Item(std::int64_t index, Expression& tuple, bool items = false) {
        return v.Make<ItemOfExpression>(items, &Number(v, index), &tuple);
    }
    // The values of a bound tuple of two integers.
    Values<std::pair<std::int64_t, std::int64_t>> Pairs(Expression& tuple) {
        return EvaluateWith<std::pair<std::int64_t, std::int64_t>>(v, tuple, [](const void* value) {
            const auto* node = static_cast<const TupleNode*>(value);
            return std::make_pair(*static_cast<const std::int64_t*>(TupleItem(0, node)),
                                  *static_cast<const std::int64_t*>(TupleItem(1, node)));
        });
    }

    ExpressionTestVocabulary v;
    OperatorTestVocabulary operators;
};

} // namespace

TEST_F(TupleExpressionTest, ATupleHasTheTupleTypeOfItsMembersAndItsItemsSelectThem) {
    Expression& tuple = Tuple({&Number(v, 1), &Number(v, 2), &Number(v, 3)});
    Expression& second = Item(2, tuple);
    v.Bind(second);
    EXPECT_STREQ(tuple.Type()->Name(), "( integer, integer, integer )");
    EXPECT_FALSE(tuple.IsPlural());
    EXPECT_EQ(second.Type(), v.Registry().IntegerType());
    EXPECT_TRUE(Same(v.Evaluate(second), {3}, Expression::noError));
    EXPECT_TRUE(second.StateIsValid());
    EXPECT_FALSE(tuple.HasValue());

    Expression& first = Item(0, Tuple({&Number(v, 1), &Phrase("seven")}));
    v.Bind(first);
    EXPECT_TRUE(Same(v.Evaluate(first), {1}, Expression::noError));
}

TEST_F(TupleExpressionTest, AnIndexOutsideTheTupleFailsAtBinding) {
    struct Case {
        std::int64_t index;
        bool isTuple;
    };
    const Case cases[] = {{3, true}, {-1, true}, {4294967296, true}, {0, false}, {1, false}};
    for (const Case& c : cases) {
        Expression& operand =
            c.isTuple ? Tuple({&Number(v, 1), &Number(v, 2), &Number(v, 3)}) : Number(v, 5);
        Expression& item = Item(c.index, operand);
        try {
            v.Bind(item);
            ADD_FAILURE() << c.index << " bound";
        } catch (const TupleIndexOutOfRange& error) {
            EXPECT_EQ(error.Index(), c.index);
        }
    }
}

TEST_F(TupleExpressionTest, TheIndexMustBeANumeralLiteral) {
    Expression& sum =
        v.Make<BinaryOperatorExpression>(&Number(v, 0), &Number(v, 1), BinaryOperatorID::plus);
    Expression& item =
        v.Make<ItemOfExpression>(false, &sum, &Tuple({&Number(v, 1), &Number(v, 2)}));
    EXPECT_THROW(v.Bind(item), TupleIndexNotAnIntegerLiteral);
}

TEST_F(TupleExpressionTest, ValuesAreTheCrossProductWithTheRestVaryingFastest) {
    CountingNumbers::limit = 2;
    Expression& rest = v.Make<CollectionExpression>(
        &Number(v, 4), &v.Make<CollectionExpression>(&Number(v, 5), &Number(v, 6)));
    Expression& tuple = Tuple({&Phrase("numbers"), &rest});
    v.Bind(tuple);
    EXPECT_TRUE(tuple.IsPlural());
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(Pairs(tuple),
              (Values<P>{{{1, 4}, {1, 5}, {1, 6}, {2, 4}, {2, 5}, {2, 6}}, Expression::noError}));
    EXPECT_TRUE(tuple.StateIsValid());
}

TEST_F(TupleExpressionTest, ATupleWithASingularFirstMemberReplaysItsFingerprint) {
    Expression& tuple = Tuple({&Phrase("seven"), &Phrase("numbers")});
    v.Bind(tuple);
    ASSERT_TRUE(tuple.Fingerprintable());
    ExpectReplayMatches(v, tuple);
}

TEST_F(TupleExpressionTest, ARestWithoutValuesGivesNoTuple) {
    CountingNumbers::limit = 0;
    Expression& plural = Tuple({&Phrase("seven"), &Phrase("numbers")});
    v.Bind(plural);
    EXPECT_EQ(Pairs(plural).values.size(), 0u);
    EXPECT_EQ(Pairs(plural).error, Expression::noError);

    Expression& singular = Tuple({&Phrase("seven"), &Phrase("missing")});
    v.Bind(singular);
    EXPECT_EQ(Pairs(singular).error, Expression::argumentDoesNotExist);
    EXPECT_TRUE(singular.StateIsValid());
}

TEST_F(TupleExpressionTest, ItemsOfAPluralTupleFollowItsValues) {
    Expression& tuple = Tuple({&Phrase("numbers"), &Number(v, 4)});
    Expression& firsts = Item(0, tuple, true);
    v.Bind(firsts);
    EXPECT_TRUE(firsts.IsPlural());
    EXPECT_TRUE(Same(v.Evaluate(firsts), {1, 2, 3}, Expression::noError));
    Expression& seconds = Item(1, Tuple({&Phrase("numbers"), &Number(v, 4)}), true);
    v.Bind(seconds);
    EXPECT_TRUE(Same(v.Evaluate(seconds), {4, 4, 4}, Expression::noError));
}

TEST_F(TupleExpressionTest, StoppingATupleStopsBothMembers) {
    CountingNumbers::limit = 1000;
    Expression& tuple = Tuple({&Phrase("numbers"), &Phrase("numbers")});
    v.Bind(tuple);
    InspectorAllocatorProvider provider(v.Arena());
    ASSERT_EQ(tuple.GetFirst(), Expression::noError);
    ASSERT_EQ(tuple.GetNext(), Expression::noError);
    EXPECT_EQ(tuple.Stop(), Expression::noError);
    EXPECT_FALSE(tuple.HasValue());
    EXPECT_TRUE(tuple.StateIsValid());
    EXPECT_EQ(CountingNumbers::pulled, 3); // (1, 1), then (1, 2)
}
