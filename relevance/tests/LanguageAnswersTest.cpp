// Relevance text in, answers out: a table of expressions over the core types with their exact
// answers or failures, and the evaluation interface's protocol (pieces of text, singular and
// plural results, coercions, reset and delete).
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Case = AnswerCase;

// Checks relevance answers in two ways. Seven tables of text and expected answer run through one
// parameterized test, where the prefix parse, bind or evaluate says which stage must refuse the
// text. The tests after them call the evaluation interface directly: they add text in pieces, end
// it, perhaps coerce the result, and then ask for type names or values. Errors reach those tests
// as C++ exceptions, and a plural without values as a null pointer.
class LanguageAnswers : public AnswerTable {};

// The one body for the tables below; a new case needs just a row in one of them.
TEST_P(LanguageAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Division rounds down, not toward zero: -7 / 2 is -4, and mod takes the sign of the divisor, so
// -4 * 2 + 1 gives -7 back. Likewise 7 mod -2 is -1, from -4 * -2 - 1. Results outside 64 signed
// bits have no value instead of wrapping. The least integer divided by -1 would be 2^63 and fails,
// yet its mod is 0; in C++ both are undefined and need separate care. The constant 2^63 still
// parses and fails on evaluation, while twenty nines fail in the parser.
const Case arithmetic[] = {
    {"1 + 2", "3"},
    {"2 * 3 + 4", "10"},
    {"2 + 3 * 4", "14"},
    {"(2 + 3) * 4", "20"},
    {"7 - 10", "-3"},
    {"- 5", "-5"},
    {"-7 / 2", "-4"},
    {"-7 mod 2", "1"},
    {"7 mod -2", "-1"},
    {"least integer mod -1", "0"},
    {"least integer / -1", "evaluate: ArgumentDoesNotExist"},
    {"1 / 0", "evaluate: ArgumentDoesNotExist"},
    {"9223372036854775807", "9223372036854775807"},
    {"9223372036854775807 + 1", "evaluate: ArgumentDoesNotExist"},
    {"9223372036854775808", "evaluate: ArgumentDoesNotExist"},
    {"99999999999999999999", "parse: IntegerConstantTooLarge"},
    {"\"00012\" as integer", "12"},
    {"integer \"00012\"", "12"},
    {"\" 5\" as integer", "evaluate: ArgumentDoesNotExist"},
    {"\"0x10\" as integer", "evaluate: ArgumentDoesNotExist"},
    {"\"9223372036854775808\" as integer", "evaluate: ArgumentDoesNotExist"},
};
// gtest names these tests by prefix and row index, as in
// Arithmetic/LanguageAnswers.GivesTheExactAnswer/0, so a row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Arithmetic, LanguageAnswers, testing::ValuesIn(arithmetic));

// Tuples compare from the first member on, and a later member decides when the earlier ones are
// equal. Members compare by their own type: (2, "x") is less than (10, "x"), though as text "2"
// sorts after "10". An integer and a string are not converted to meet each other, so their
// comparison fails at binding.
const Case comparisons[] = {
    {"1 = 1", "True"},
    {"1 < 2", "True"},
    {"2 > 1", "True"},
    {"1 != 1", "False"},
    {"2 >= 3", "False"},
    {"1 <= 1", "True"},
    {"1 is 1", "True"},
    {"1 is not 2", "True"},
    {"\"abc\" < \"abd\"", "True"},
    {"\"abc\" starts with \"ab\"", "True"},
    {"\"abc\" ends with \"bc\"", "True"},
    {"\"abc\" contains \"x\"", "False"},
    {"\"abc\" does not contain \"x\"", "True"},
    {"(1, \"b\") < (1, \"c\")", "True"},
    {"(1, \"c\") <= (1, \"b\")", "False"},
    {"(2, \"x\") < (10, \"x\")", "True"},
    {"(1, \"a\") = (1, \"a\")", "True"},
    {"1 = \"1\"", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, LanguageAnswers, testing::ValuesIn(comparisons));

// The expression 1 / 0 = 1 has no value, so the rows that still answer show that the right side is
// skipped once the left one decides. Operand types are checked at binding, before values exist,
// and both branches of an if must agree in type. Reading a boolean from text ignores case but not
// a leading blank.
const Case logic[] = {
    {"true and false", "False"},
    {"true or false", "True"},
    {"not true", "False"},
    {"false and (1 / 0 = 1)", "False"},
    {"true or (1 / 0 = 1)", "True"},
    {"true and (1 / 0 = 1)", "evaluate: ArgumentDoesNotExist"},
    {"not 1", "bind: BooleanExpressionRequired"},
    {"1 and true", "bind: BooleanExpressionRequired"},
    {"if 1 < 2 then \"a\" else \"b\"", "a"},
    {"if 1 > 2 then \"a\" else \"b\"", "b"},
    {"if 1 then 2 else 3", "bind: BooleanExpressionRequired"},
    {"if true then 1 else \"x\"", "bind: IncompatibleTypes"},
    {"boolean \"TRUE\"", "True"},
    {"boolean \" true\"", "evaluate: ArgumentDoesNotExist"},
    {"true as string", "True"},
};
INSTANTIATE_TEST_SUITE_P(Logic, LanguageAnswers, testing::ValuesIn(logic));

// A filter works before the expression in front of "of": (it * 10) of (1;2) whose (it > 1) keeps 2
// and gives 20. A cast applies to the values one by one, but + demands a singular operand and
// fails at binding. The bar gives its right side when the left has no value. 9 is binary 1001, so
// bits 0 and 3 are both set.
const Case plurals[] = {
    {"(1;2;3)", "1; 2; 3"},
    {"(1;2;3) whose (it > 1)", "2; 3"},
    {"(1;2;3) whose (it > 5)", "<none>"},
    {"exists (1;2;3) whose (it > 2)", "True"},
    {"exists (1;2;3) whose (it > 5)", "False"},
    {"not exists (1;2) whose (it > 5)", "True"},
    {"number of (1;2;3)", "3"},
    {"number of (1;2;3) whose (it mod 2 = 1)", "2"},
    {"(1;2) + 1", "bind: SingularExpressionRequired"},
    {"(1;2) as string", "1; 2"},
    {"it", "bind: ItUsedWithoutWhose"},
    {"(1;2;3) whose (it > 1 and it < 3)", "2"},
    {"(\"a\";\"bb\") whose (length of it = 2)", "bb"},
    {"(\"a\" as integer) | 5", "5"},
    {"(it + 1) of (1;2;3)", "2; 3; 4"},
    {"(it * 10) of (1;2) whose (it > 1)", "20"},
    {"bit 3 of 8", "True"},
    {"(it, it * 2) of (1;2)", "1, 2; 2, 4"},
    {"bits (0;3) of 9", "True; True"},
    {"1 | 2", "1"},
};
INSTANTIATE_TEST_SUITE_P(Plurals, LanguageAnswers, testing::ValuesIn(plurals));

// Items count from 0, and an index past the end is caught at binding because the tuple's size
// belongs to its type. Inner tuples are shown in parentheses, the outermost one without.
const Case tuples[] = {
    {"(1, \"a\")", "1, a"},
    {"(1, 2, 3)", "1, 2, 3"},
    {"item 0 of (1, 2, 3)", "1"},
    {"item 2 of (1, 2, 3)", "3"},
    {"item 3 of (1, 2, 3)", "bind: TupleIndexOutOfRange"},
    {"(1, \"a\") as string", "1, a"},
    {"(1, true) as integer", "bind: OperationNotDefined"},
    // Members that are tuples themselves are converted member by member.
    {"(1, (2, 3))", "1, (2, 3)"},
    {"((1, \"a\"), true)", "(1, a), True"},
    {"(1, (\"a\", (true, 2)))", "1, (a, (True, 2))"},
    {"(it, (it, it * 2)) of (1;2)", "1, (1, 2); 2, (2, 4)"},
};
INSTANTIATE_TEST_SUITE_P(Tuples, LanguageAnswers, testing::ValuesIn(tuples));

// %41 is a hexadecimal escape for the byte of "A".
const Case strings[] = {
    {"\"ab\" & \"cd\"", "abcd"}, {"length of \"abc\"", "3"},
    {"1 as string", "1"},        {"(-12) as string", "-12"},
    {"\"a%41\"", "aA"},          {"1 + \"a\"", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Strings, LanguageAnswers, testing::ValuesIn(strings));

// The last row is well formed, so it passes the parser and fails when its name is looked up at
// binding.
const Case syntax[] = {
    {"1 +", "parse: ParsingFailure"},
    {"\"abc", "parse: UnfinishedStringConstant"},
    {"1 $ 2", "parse: UnexpectedCharacter"},
    {"/* comment", "parse: UnfinishedCommentError"},
    {"no such property", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Syntax, LanguageAnswers, testing::ValuesIn(syntax));

// The length stops at the first zero byte, and the terminator stays outside the range. Callers
// here pass string literals, which live until the program ends.
UStringRef<UTF8> Utf8(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(bytes, bytes + std::char_traits<char>::length(text));
}

// An expression whose text is added in `pieces`.
ExpressionPtr Bound(std::initializer_list<const char*> pieces) {
    ExpressionPtr expression = NewExpression();
    for (const char* piece : pieces)
        Add_Text_To_Inspector_Expression(expression.get(), Utf8(piece));
    // Values, types and coercions are asked for after this call; until then more text may follow.
    End_Text_Of_Inspector_Expression(expression.get());
    return expression;
}

// The pointer carries no type, so the cast holds only for a string result that is not null.
// Callers use string expressions or coerce to string first. The bytes are copied, so the returned
// text does not depend on the engine's value.
std::string Text(const void* value) {
    const auto& s = *static_cast<const inspector_string*>(value);
    return std::string(reinterpret_cast<const char*>(s.Bytes().begin()), s.Bytes().Size());
}

TEST(EvaluationInterface, TextCutInsideNumbersAndStringsReadsAsOnePiece) {
    auto whole = Bound({"\"ab\" & (12345 as string)"});
    // The cuts fall inside the string, the number and the word "string". If a token ended with its
    // piece, 123 and 45 would be two numbers.
    auto cut = Bound({"\"a", "b\" & (123", "45 as str", "ing)"});
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(whole.get())), "ab12345");
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(cut.get())), "ab12345");
}

TEST(EvaluationInterface, SingularAndPluralResults) {
    // A plural expression that yields nothing answers null, while a singular one without a value
    // throws.
    auto none = Bound({"(1;2) whose (it > 5)"});
    EXPECT_TRUE(Is_Inspector_Expression_Plural(none.get()));
    EXPECT_EQ(First_Value_Of_Inspector_Expression(none.get()), nullptr);

    auto missing = Bound({"\"x\" as integer"});
    EXPECT_TRUE(Is_Inspector_Expression_Singular(missing.get()));
    EXPECT_THROW(First_Value_Of_Inspector_Expression(missing.get()), ArgumentDoesNotExist);
}

TEST(EvaluationInterface, CoercingToTheSameTypeAddsNothing) {
    auto expression = Bound({"\"abc\""});
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    ConstData before, after;
    Precoercion_Type_Name_Of_Inspector_Expression(expression.get(), &before);
    Type_Name_Of_Inspector_Expression(expression.get(), &after);
    EXPECT_EQ(before, after);
    // Comparing the two names alone would also pass if neither call had written its output.
    EXPECT_EQ(before, ConstData("string"));
}

TEST(EvaluationInterface, CoercionConvertsAndNamesBothTypes) {
    auto expression = Bound({"42"});
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    ConstData before, after;
    Precoercion_Type_Name_Of_Inspector_Expression(expression.get(), &before);
    Type_Name_Of_Inspector_Expression(expression.get(), &after);
    EXPECT_EQ(before, ConstData("integer"));
    EXPECT_EQ(after, ConstData("string"));
    EXPECT_TRUE(Does_Inspector_Expression_Inherit(expression.get(), "string"));
    // An unknown type name answers false; it is not an error.
    EXPECT_FALSE(Does_Inspector_Expression_Inherit(expression.get(), "no such type"));
    // Values are produced again and again from the same tree.
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(expression.get())), "42");
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(expression.get())), "42");
}

// The name of the expression's root node.
std::string RootName(const ExpressionPtr& expression) {
    // The tuple tests compare this name before and after a coercion to see whether a conversion
    // node was put on top of the tree.
    return expression->RootExpression().GetExpressionName();
}

TEST(ImplicitTupleConversion, ATupleOfSupportedTypesIsLeftAsItIs) {
    auto expression = Bound({"(1, (\"a\", 2))"});
    const std::string before = RootName(expression);
    // The array's length is passed separately and must match it. Both member types at both depths
    // are in the list, so nothing needs converting.
    const char* supported[] = {"integer", "string"};
    Coerce_Inspector_Tuple_Expression(expression.get(), supported, 2, "string", "string");
    EXPECT_EQ(RootName(expression), before);
    ConstData type;
    Type_Name_Of_Inspector_Expression(expression.get(), &type);
    EXPECT_EQ(MakeString(type), "( integer, ( string, integer ) )");
}

TEST(ImplicitTupleConversion, ConvertsOnlyTheMembersOfUnsupportedTypes) {
    // Only the inner boolean is outside the supported types. It becomes a string, while the
    // integer and the inner string keep their types.
    auto expression = Bound({"(1, (\"a\", true))"});
    const char* supported[] = {"integer", "string"};
    Coerce_Inspector_Tuple_Expression(expression.get(), supported, 2, "string", "string");
    EXPECT_EQ(RootName(expression), "ImplicitTupleConversion");
    ConstData type;
    Type_Name_Of_Inspector_Expression(expression.get(), &type);
    EXPECT_EQ(MakeString(type), "( integer, ( string, string ) )");
    // The result is a tuple, so Text must not read it; a non-null pointer is all that is checked.
    EXPECT_NE(First_Value_Of_Inspector_Expression(expression.get()), nullptr);
}

TEST(ImplicitTupleConversion, AMissingCastFailsWhenTheConversionIsBound) {
    auto expression = Bound({"(1, (\"a\", true))"});
    const std::string before = RootName(expression);
    // With only "string" supported, 1 and true both need a cast. The last argument names that
    // cast, and the error comes from the coercion call itself, not from a later evaluation.
    const char* supported[] = {"string"};
    EXPECT_THROW(
        Coerce_Inspector_Tuple_Expression(expression.get(), supported, 1, "string", "no such cast"),
        OperationNotDefined);
    // The failed coercion leaves the expression as it was, and it still evaluates.
    EXPECT_EQ(RootName(expression), before);
    EXPECT_NE(First_Value_Of_Inspector_Expression(expression.get()), nullptr);
}

TEST(EvaluationInterface, ResetAfterAParseErrorAcceptsAFreshText) {
    ExpressionPtr expression = NewExpression();
    // Either call may report the error, so both stand inside the block.
    EXPECT_ANY_THROW({
        Add_Text_To_Inspector_Expression(expression.get(), Utf8("1 + + )"));
        End_Text_Of_Inspector_Expression(expression.get());
    });
    Reset_Inspector_Expression(expression.get());
    Add_Text_To_Inspector_Expression(expression.get(), Utf8("2 * 21"));
    End_Text_Of_Inspector_Expression(expression.get());
    // 2 * 21 is an integer, which Text cannot read without this coercion.
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(expression.get())), "42");
}

TEST(EvaluationInterface, DeleteStopsARunningIterationAndAcceptsNull) {
    auto expression = Bound({"(1;2;3) as string"});
    // One of three values is taken, which leaves the iteration unfinished when the expression is
    // deleted.
    EXPECT_EQ(Text(First_Value_Of_Inspector_Expression(expression.get())), "1");
    expression.reset(); // stops the iteration first (the sanitizers see any leak)
    Delete_Inspector_Expression(nullptr);
}

TEST(EvaluationInterface, EmptyAndOpaqueFingerprintsNeedNoEvaluation) {
    // Evaluating this would throw, so a plain answer to both questions shows that nothing was
    // evaluated.
    auto expression = Bound({"1 / 0"});
    const InspectionFingerprint empty = InspectionFingerprint::Empty();
    const InspectionFingerprint opaque = InspectionFingerprint::Opaque();
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &empty));
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &opaque));
}

} // namespace
