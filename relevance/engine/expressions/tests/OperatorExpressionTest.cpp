// Unary operators, not, binary operators, casts and implicit conversions over the test
// vocabulary's integers.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CastExpression.h"
#include "relevance/engine/expressions/CollectionExpression.h"
#include "relevance/engine/expressions/ImplicitConversion.h"
#include "relevance/engine/expressions/LogicalNotExpression.h"
#include "relevance/engine/expressions/NumberOfExpression.h"
#include "relevance/engine/expressions/UnaryOperatorExpression.h"
#include "relevance/engine/expressions/tests/OperatorTestVocabulary.h"

#include <gtest/gtest.h>

namespace {

// The helpers only build nodes; nothing is checked or looked up until a test calls Bind. That is
// why even operators and casts that don't exist can be built here and handed to the binding tests.
class OperatorExpressionTest : public testing::Test {
protected:
    Expression& Phrase(const char* phrase) { return Global(v, phrase); }
    // The plural "(a ; b ; ...)" of literals.
    Expression& List(std::initializer_list<std::int64_t> numbers) {
        // Built from the back, because each collection node takes the rest of the list as its
        // right operand: {1, 2, 3} starts with 3, then makes (2 ; 3), then (1 ; (2 ; 3)). At least
        // one number is required, since `list` would otherwise still be null at the return. A
        // single number gives the bare literal, which is not a collection.
        Expression* list = nullptr;
        for (auto it = std::rbegin(numbers); it != std::rend(numbers); ++it)
            list = list == nullptr ? static_cast<Expression*>(&Number(v, *it))
                                   : &v.Make<CollectionExpression>(&Number(v, *it), list);
        return *list;
    }
    Expression& Binary(Expression& left, BinaryOperatorID id, Expression& right) {
        return v.Make<BinaryOperatorExpression>(&left, &right, id);
    }
    Expression& Minus(Expression& operand) {
        return v.Make<UnaryOperatorExpression>(&operand, UnaryOperatorID::minus);
    }
    // The name is resolved at bind time, so an unknown one still gives a node.
    Expression& As(Expression& operand, const char* name) {
        return v.Make<CastExpression>(&operand, ConstData(ConstCString(name)));
    }

    ExpressionTestVocabulary v;
    // Must stay below `v`: members are constructed in declaration order and destroyed in reverse,
    // so the operators are registered once the vocabulary exists and withdrawn before it goes.
    OperatorTestVocabulary operators;
};

} // namespace

// An operator over an operator continues its chain; over any other node, a collection or a
// unary operator included, it starts one.
TEST_F(OperatorExpressionTest, AnOperatorChainsOnlyOntoALeftOperatorNode) {
    // `first` becomes an operand of several nodes in this test, which never binds or evaluates any
    // of them; chaining is a matter of the tree's shape alone.
    Expression& first = Binary(Number(v, 1), BinaryOperatorID::plus, Number(v, 2));
    Expression& second = Binary(first, BinaryOperatorID::times, Number(v, 3));
    EXPECT_EQ(first.ChainedOperand(), nullptr);
    EXPECT_EQ(second.ChainedOperand(), &first);
    // An operator node on the right doesn't count: only the left operand can be continued.
    EXPECT_EQ(Binary(Number(v, 4), BinaryOperatorID::plus, first).ChainedOperand(), nullptr);
    EXPECT_EQ(Binary(List({1, 2}), BinaryOperatorID::plus, Number(v, 5)).ChainedOperand(), nullptr);
    EXPECT_EQ(Binary(Minus(first), BinaryOperatorID::plus, Number(v, 5)).ChainedOperand(), nullptr);
}

TEST_F(OperatorExpressionTest, UnaryMinusAppliesToOneValue) {
    Expression& negated = Minus(Phrase("seven"));
    v.Bind(negated);
    EXPECT_FALSE(negated.IsPlural());
    EXPECT_TRUE(Same(v.Evaluate(negated), {-7}, Expression::noError));
    EXPECT_TRUE(negated.StateIsValid());

    // A missing operand is reported as an error here, unlike a function that finds no result,
    // which ends the stream without one.
    Expression& missing = Minus(Phrase("missing"));
    v.Bind(missing);
    EXPECT_TRUE(Same(v.Evaluate(missing), {}, Expression::argumentDoesNotExist));

    // a singular operand with a second value: error 2 when the node moves on
    Expression& number = Minus(Phrase("number"));
    v.Bind(number);
    // The first result, -1, is already delivered before the error appears. Uniqueness is only
    // found out by asking for a second number, hence two pulls; the third number is never read.
    EXPECT_TRUE(Same(v.Evaluate(number), {-1}, Expression::argumentNotUnique));
    EXPECT_EQ(CountingNumbers::pulled, 2);
    EXPECT_TRUE(number.StateIsValid());
}

TEST_F(OperatorExpressionTest, NotNegatesOneBoolean) {
    Expression& notTrue = v.Make<LogicalNotExpression>(&Phrase("truth"));
    v.Bind(notTrue);
    EXPECT_EQ(Booleans(v, notTrue), (Values<bool>{{false}, Expression::noError}));
    Expression& notFalse = v.Make<LogicalNotExpression>(&Phrase("falsehood"));
    v.Bind(notFalse);
    EXPECT_EQ(Booleans(v, notFalse), (Values<bool>{{true}, Expression::noError}));
    EXPECT_TRUE(notFalse.Fingerprintable());
    // Booleans has already run this node to its end, so the recording also shows that a bound node
    // can be evaluated again.
    ExpectReplayMatches(v, notFalse);
}

TEST_F(OperatorExpressionTest, BindingChecksOperandsAndLooksTheOperatorUp) {
    // `build` is a function so that the nodes of a case are made only when the loop reaches it,
    // under the trace that names the case.
    struct Case {
        const char* name;
        std::function<Expression&()> build;
        std::function<void(Expression&)> bind;
    };
    // EXPECT_THROW needs the exception type at compile time, while the table needs one common
    // type. The generic lambda solves this: the object passed in serves only to carry its type,
    // read back with decltype, and its contents are never compared.
    auto throws = [this](auto exception) {
        return [this, exception](Expression& node) {
            EXPECT_THROW(v.Bind(node), decltype(exception)) << node.GetExpressionName();
        };
    };
    const Case cases[] = {
        {"not of a plural boolean",
         [&]() -> Expression& {
             // The operand has the right type, boolean, so only its plurality can make the bind
             // fail.
             return v.Make<LogicalNotExpression>(
                 &v.Make<CollectionExpression>(&Phrase("truth"), &Phrase("falsehood")));
         },
         throws(SingularExpressionRequired())},
        {"not of an integer",
         [&]() -> Expression& { return v.Make<LogicalNotExpression>(&Phrase("seven")); },
         throws(BooleanExpressionRequired())},
        {"minus of a plural", [&]() -> Expression& { return Minus(Phrase("numbers")); },
         throws(SingularExpressionRequired())},
        {"minus of a string", [&]() -> Expression& { return Minus(Phrase("greeting")); },
         throws(OperationNotDefined(ConstData()))},
        {"plural left operand",
         [&]() -> Expression& {
             // Plus is registered for two integers and both operands are integers, so the
             // exception can only come from the plural operand. The next case does the same for
             // the right side.
             return Binary(Phrase("numbers"), BinaryOperatorID::plus, Phrase("seven"));
         },
         throws(SingularExpressionRequired())},
        {"plural right operand",
         [&]() -> Expression& {
             return Binary(Phrase("seven"), BinaryOperatorID::plus, Phrase("numbers"));
         },
         throws(SingularExpressionRequired())},
        {"no such operator",
         [&]() -> Expression& {
             // OperatorTestVocabulary registers plus, divide, less, equal and unary minus for
             // integers but not times, so the operands pass their checks and the lookup fails.
             return Binary(Phrase("seven"), BinaryOperatorID::times, Phrase("seven"));
         },
         throws(OperationNotDefined(ConstData()))},
        {"no such cast", [&]() -> Expression& { return As(Phrase("seven"), "boolean"); },
         throws(OperationNotDefined(ConstData()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.bind(c.build());
    }
}

TEST_F(OperatorExpressionTest, BinaryOperatorsApplyTheirFunctionToBothValues) {
    struct Case {
        std::int64_t left;
        BinaryOperatorID::Value id;
        std::int64_t right;
        std::vector<std::int64_t> values;
    };
    // -7 divided by 2 gives -3, not -4, because C++ integer division truncates toward zero. For
    // the zero divisor, Divide throws NoSuchObject, which the node turns into an empty stream.
    const Case cases[] = {
        {7, BinaryOperatorID::plus, 1, {8}},
        {-7, BinaryOperatorID::divide, 2, {-3}},
        // NoSuchObject from the function: no value, no error
        {7, BinaryOperatorID::divide, 0, {}},
    };
    for (const Case& c : cases) {
        Expression& node = Binary(Number(v, c.left), c.id, Number(v, c.right));
        v.Bind(node);
        EXPECT_TRUE(Same(v.Evaluate(node), c.values, Expression::noError)) << c.left << c.right;
        EXPECT_TRUE(node.StateIsValid());
    }
    // The result type comes from the operator and not from its operands: two integers give a
    // boolean. The value is therefore read with Booleans and not with the integer reader
    // v.Evaluate.
    Expression& less = Binary(Number(v, 1), BinaryOperatorID::lessThan, Number(v, 2));
    v.Bind(less);
    EXPECT_EQ(less.Type(), v.Registry().BooleanType());
    EXPECT_EQ(Booleans(v, less), (Values<bool>{{true}, Expression::noError}));
}

// The right operand counts the numbers, so evaluating it at all would pull some of them. A count
// of 0 proves it was not touched.
TEST_F(OperatorExpressionTest, ASingularLeftOperandWithoutValueLeavesTheRightOneUnevaluated) {
    Expression& node = Binary(Phrase("missing"), BinaryOperatorID::plus,
                              v.Make<NumberOfExpression>(&Phrase("numbers")));
    v.Bind(node);
    EXPECT_TRUE(Same(v.Evaluate(node), {}, Expression::argumentDoesNotExist));
    EXPECT_EQ(CountingNumbers::pulled, 0);
}

TEST_F(OperatorExpressionTest, StoppingASingularRightOperandWithASecondValueIsError2) {
    Expression& node = Binary(Number(v, 10), BinaryOperatorID::plus, Phrase("number"));
    v.Bind(node);
    // 10 + 1 gives 11 first. Moving on then pulls the second number from the right operand, and
    // this breaks the singular rule instead of producing 12.
    EXPECT_TRUE(Same(v.Evaluate(node), {11}, Expression::argumentNotUnique));
    EXPECT_EQ(CountingNumbers::pulled, 2);
    EXPECT_FALSE(node.HasValue());
    EXPECT_TRUE(node.StateIsValid());
}

TEST_F(OperatorExpressionTest, AFailingOperatorReleasesBothOperands) {
    // "-1" makes the divide function fail; the left operand is the counting inspector, open at
    // its first value when the function runs.
    Expression& node = Binary(Phrase("number"), BinaryOperatorID::divide, Number(v, -1));
    v.Bind(node);
    // The exception leaves in the middle of an evaluation, with operands already holding values.
    // The checks that follow require the node to have no value and to be in a valid state
    // afterwards.
    EXPECT_THROW(v.Evaluate(node), TestInspectorFailure);
    EXPECT_FALSE(node.HasValue());
    EXPECT_TRUE(node.StateIsValid());
}

TEST_F(OperatorExpressionTest, ACastConvertsEveryValueAndSkipsThoseWithoutConversion) {
    Expression& strings = As(List({1, 2}), "string");
    v.Bind(strings);
    EXPECT_TRUE(strings.IsPlural());
    EXPECT_EQ(Strings(v, strings), (Values<std::string>{{"1", "2"}, Expression::noError}));

    // Half has no value for odd integers, so 1 and 3 drop out without an error, while 2 and 4
    // become 1 and 2.
    Expression& halves = As(List({1, 2, 3, 4}), "half");
    v.Bind(halves);
    EXPECT_TRUE(Same(v.Evaluate(halves), {1, 2}, Expression::noError));

    // a singular operand keeps its singular rule through the cast
    Expression& number = As(Phrase("number"), "string");
    v.Bind(number);
    EXPECT_FALSE(number.IsPlural());
    // The cast passes on "1" before the second number is seen, and then reports the operand's
    // error.
    EXPECT_EQ(Strings(v, number), (Values<std::string>{{"1"}, Expression::argumentNotUnique}));
    // 7 is odd, so the only value is skipped. The stream is empty but ends without error: the
    // operand did have a value, it just had no conversion.
    Expression& odd = As(Phrase("seven"), "half");
    v.Bind(odd);
    EXPECT_TRUE(Same(v.Evaluate(odd), {}, Expression::noError));
}

TEST_F(OperatorExpressionTest, AnImplicitConversionFailsOnAValueWithoutConversion) {
    Expression& operand = List({2, 3, 4});
    // The operand is bound on its own first, as the conversion is placed over an already bound
    // tree and completed with BindLate instead of v.Bind.
    v.Bind(operand);
    ImplicitConversion& conversion = v.Make<ImplicitConversion>(&operand, ConstData("half"));
    conversion.BindLate(v.Arena());
    EXPECT_STREQ(conversion.GetExpressionName(), "ImplicitConversion");
    // The same "half" that an explicit cast applies leniently is strict here: 2 becomes 1, then 3
    // has no conversion and ends the stream with valueNotConverted, so 4 is never converted.
    EXPECT_TRUE(Same(v.Evaluate(conversion), {1}, Expression::valueNotConverted));
    // After the error the operand must not be left standing on the 3 that failed.
    EXPECT_FALSE(operand.HasValue());
    EXPECT_TRUE(conversion.StateIsValid());
}

// `unknown` is a local, so its registration ends with the test body, before the fixture's
// vocabulary is destroyed.
TEST_F(OperatorExpressionTest, FingerprintsByPartsNeedTheAccessorsFingerprintFunction) {
    // Registered before anything binds: a later registration relinks the registry.
    Cast<inspector_string, inspector_string> unknown(
        "text", +[](const inspector_string& s) { return s; });
    // "string" depends only on its operand: by parts; "half" has no fingerprint function: by
    // value, which its integer result allows, but its dependency on "it" is unknown.
    Expression& string = As(Phrase("seven"), "string");
    // An even number, so the cast has a value, 4, to fingerprint.
    Expression& half = As(Number(v, 8), "half");
    // Plus and unary minus are both registered with DependsOnlyOnParameters, so the whole tree, 7
    // + -2, can be fingerprinted by parts.
    Expression& sum = Binary(Phrase("seven"), BinaryOperatorID::plus, Minus(Number(v, 2)));
    for (Expression* node : {&string, &half, &sum}) {
        v.Bind(*node);
        EXPECT_TRUE(node->Fingerprintable()) << node->GetExpressionName();
        ExpectReplayMatches(v, *node);
    }
    // Being fingerprintable and having a known dependency are separate properties: `half` passes
    // the replay above and still fails this one.
    EXPECT_TRUE(string.DependencyOnItKnown());
    EXPECT_FALSE(half.DependencyOnItKnown());
    EXPECT_TRUE(sum.DependencyOnItKnown());

    // the string type has no fingerprint function: a cast to it without one cannot be
    // fingerprinted at all
    Expression& text = As(Phrase("greeting"), "text");
    // Binding succeeds, as the cast itself is valid; only the ability to fingerprint it is
    // lacking.
    v.Bind(text);
    EXPECT_FALSE(text.Fingerprintable());
}
