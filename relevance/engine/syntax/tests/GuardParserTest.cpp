// The relevance parser over the real lexer: typical clauses reach the semantics in the shape the
// grammar fixes (written as a fully parenthesised form), texts the grammar does not accept throw
// ParsingFailure, and every lexical error throws its own exception. Every text is also parsed
// one byte per chunk, with the same outcome.
#include "relevance/engine/syntax/GuardParser.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/grammar/tests/WalkingParser.h"
#include "relevance/engine/syntax/GuardLanguage.h"
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/SyntaxErrors.h"
#include "relevance/engine/syntax/tests/ParseText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Parses whole and one byte at a time, expecting the same outcome both ways.
ParseOutcome Parsed(const std::string& text) {
    const ParseOutcome whole = ParseText(text, 0);
    const ParseOutcome bytes = ParseText(text, 1);
    EXPECT_EQ(bytes.form, whole.form);
    EXPECT_EQ(bytes.failure, whole.failure);
    EXPECT_EQ(bytes.actions, whole.actions);
    EXPECT_EQ(whole.faults, 0) << "an action found too few operands";
    if (whole.failure.empty()) {
        EXPECT_EQ(whole.leftovers, 0u) << "operands left over";
    }
    return whole;
}

struct FormCase {
    const char* text;
    const char* form;
};

const FormCase clauses[] = {
    // Literals, properties, "of", "it".
    {"42", "42"},
    {"\"text\"", "\"text\""},
    {"name of operating system", "(name of operating system)"},
    {"the name of a file", "(name of file)"},
    {"name of it", "(name of it)"},
    {"p of q of r", "(p of (q of r))"},
    {"file \"/etc/passwd\"", "file[\"/etc/passwd\"]"},
    {"file (\"a\" & \"b\")", "file[(\"a\" & \"b\")]"},
    {"item 2 of x", "(item[2] of x)"},
    {"number of processes", "(number of processes)"},
    {"exists file \"/etc/passwd\"", "(exists file[\"/etc/passwd\"])"},
    // Filters.
    {"files whose (x) whose (y)", "((files whose x) whose y)"},
    {"names of files whose (size of it > 100) of folder \"/tmp\"",
     "(names of ((files whose ((size of it) <~ 100)) of folder[\"/tmp\"]))"},
    {"there exists x whose (it > 1)", "(exists (x whose (it <~ 1)))"},
    // Existence and the other prefixes.
    {"exists no file \"x\"", "(exists no file[\"x\"])"},
    {"not exists x", "(not (exists x))"},
    {"not x = y", "((not x) = y)"},
    {"- x of y", "(- (x of y))"},
    {"- - 3", "(- (- 3))"},
    // Casts.
    {"version of client as string", "((version of client) as string)"},
    {"x as string as integer", "((x as string) as integer)"},
    {"x as lowercase contains \"y\"", "((x as lowercase) contains \"y\")"},
    {"not x as boolean", "(not (x as boolean))"},
    // Comparisons and their flags.
    {"x = y", "(x = y)"},
    {"x != y", "(x != y)"},
    {"x > 3", "(x <~ 3)"},
    {"x >= 3", "(x <=~ 3)"},
    {"x is greater than or equal to y", "(x <=~ y)"},
    {"x is not greater than y", "(x !<~ y)"},
    {"x is not less than or equal to y", "(x !<= y)"},
    {"x does not contain \"a\"", "(x !contains \"a\")"},
    {"x is contained by y", "(x contains~ y)"},
    {"x is not contained by y", "(x !contains~ y)"},
    {"\"abc\" starts with \"a\"", "(\"abc\" starts with \"a\")"},
    {"x does not end with y", "(x !ends with y)"},
    // Arithmetic.
    {"x mod 3 + 4 * 2 - 1", "(((x % 3) + (4 * 2)) - 1)"},
    {"x - y - z", "((x - y) - z)"},
    {"x / y * z", "((x / y) * z)"},
    {"\"a\" & \"b\" & \"c\"", "((\"a\" & \"b\") & \"c\")"},
    {"x + y = y + x", "((x + y) = (y + x))"},
    // The bar binds tighter than the product on its left only.
    {"p | q", "(p | q)"},
    {"p | q * r", "((p | q) * r)"},
    {"p | q | r", "((p | q) | r)"},
    // Logic.
    {"x and y or z", "((x and y) or z)"},
    {"x or y and z", "(x or (y and z))"},
    {"x = 1 and y < 2", "((x = 1) and (y < 2))"},
    // Tuples and collections.
    {"(1, \"two\", 3)", "(1, (\"two\", 3))"},
    {"x, y", "(x, y)"},
    {"1; 2; 3", "((1; 2); 3)"},
    {"x, y; z", "((x, y); z)"},
    {"(if p then q else r), s", "((if p then q else r), s)"},
    // If.
    {"if x then 1 else 2", "(if x then 1 else 2)"},
    {"if p then q else r; s", "(if p then q else (r; s))"},
    {"if p then if q then r else s else t", "(if p then (if q then r else s) else t)"},
    // Comments and white space are nothing.
    {" /* lead */ x /* mid */ = /**/ 1 /* end */", "(x = 1)"},
};

TEST(GuardParser, TypicalClausesParseToTheShapeTheGrammarFixes) {
    for (const FormCase& clause : clauses) {
        SCOPED_TRACE(clause.text);
        const ParseOutcome outcome = Parsed(clause.text);
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.form, clause.form);
    }
}

struct FailureCase {
    std::string text;
    const char* failure;
};

std::vector<FailureCase> Failures() {
    std::string longString(2049, 's');
    std::string longWord(64, 'w');
    std::string longPhrase;
    for (int i = 0; i < 256; ++i)
        longPhrase += "x ";
    return {
        // Texts the grammar does not accept.
        {"x * y | z", "ParsingFailure"},
        {"a * b | c", "ParsingFailure"},
        // "a" is an ignored word, so the text begins with "of".
        {"a of b of c", "ParsingFailure"},
        {"p = q = r", "ParsingFailure"},
        {"a = b = c", "ParsingFailure"},
        {"x as y of z", "ParsingFailure"},
        {"files whose x", "ParsingFailure"},
        {"(x", "ParsingFailure"},
        {")", "ParsingFailure"},
        {"x )", "ParsingFailure"},
        {"", "ParsingFailure"},
        {"  /* only a comment */ ", "ParsingFailure"},
        {"the", "ParsingFailure"},
        {"1 2", "ParsingFailure"},
        {"if p then q", "ParsingFailure"},
        {"x, if p then q else r", "ParsingFailure"},
        {"x of", "ParsingFailure"},
        {"x +", "ParsingFailure"},
        {"()", "ParsingFailure"},
        // Lexical errors.
        {"\"%g1\"", "StringEncodingError"},
        {"\"" + longString + "\"", "StringConstantTooLong"},
        {"18446744073709551616", "IntegerConstantTooLarge"},
        {"!x", "InvalidOperator"},
        {"x /*/", "UnfinishedCommentError"},
        {"x.y", "UnexpectedCharacter"},
        {longWord, "WordTooLong"},
        {longPhrase, "PhraseTooLong"},
        {"\"abc", "UnfinishedStringConstant"},
    };
}

TEST(GuardParser, BadTextsThrowTheirOwnFailures) {
    for (const FailureCase& failure : Failures()) {
        SCOPED_TRACE(failure.text.substr(0, 40));
        EXPECT_EQ(Parsed(failure.text).failure, failure.failure);
    }
}

TEST(GuardParser, ANumeralOf2To64Minus1IsTheLargestInteger) {
    EXPECT_EQ(Parsed("18446744073709551615").form, "18446744073709551615");
}

TEST(GuardParser, UnexpectedCharacterCarriesItsByte) {
    ParenthesisedForm form;
    GuardParser parser(form);
    GuardLexer lexer(parser);
    try {
        LexInChunks(lexer, "x # y", 0);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const UnexpectedCharacter& e) {
        EXPECT_EQ(e.Byte(), '#');
    }
}

TEST(GuardParser, AKeptSyntaxErrorIsRethrownWithItsClassAndByte) {
    ParenthesisedForm form;
    GuardParser parser(form);
    GuardLexer lexer(parser);
    AutoPtr<CaughtException> kept;
    try {
        LexInChunks(lexer, "x @", 0);
    } catch (...) {
        kept = CopyCurrentException();
    }
    ASSERT_TRUE(kept);
    try {
        kept->ThrowACopy();
    } catch (const UnexpectedCharacter& e) {
        EXPECT_EQ(e.Byte(), '@');
    }
    try {
        LexInChunks(lexer, "(", 0);
    } catch (...) {
        kept = CopyCurrentException();
    }
    EXPECT_THROW(kept->ThrowACopy(), ParsingFailure);
}

TEST(GuardParser, ATokenThatForcesTheEndFailsAfterFinishExpressionRan) {
    const ParseOutcome outcome = Parsed("x * y | z");
    EXPECT_EQ(outcome.failure, "ParsingFailure");
    ASSERT_FALSE(outcome.actions.empty());
    EXPECT_EQ(outcome.actions.back(), "FinishExpression");
}

TEST(GuardParser, ShiftsAndReductionsComeInReversePolishOrder) {
    // Each operand is reduced before the next token's value is pushed.
    const ParseOutcome outcome = Parsed("name of file \"x\"");
    const std::vector<std::string> expected = {"PlainProperty", "IndexedProperty", "GlobalProperty",
                                               "ScopedProperty", "FinishExpression"};
    EXPECT_EQ(outcome.actions, expected);
    EXPECT_EQ(outcome.form, "(name of file[\"x\"])");
    const ParseOutcome tuple = Parsed("x, y, z");
    EXPECT_EQ(std::count(tuple.actions.begin(), tuple.actions.end(), "MakePair"), 1);
    EXPECT_EQ(std::count(tuple.actions.begin(), tuple.actions.end(), "ExtendTuple"), 1);
    EXPECT_EQ(tuple.form, "(x, (y, z))");
}

TEST(GuardParser, NestingGoesBeyondTheParsersInlineStack) {
    for (const int depth : {99, 100, 101, 150, 1000}) {
        SCOPED_TRACE(depth);
        const std::string text = std::string(depth, '(') + "x = 1" + std::string(depth, ')');
        EXPECT_EQ(Parsed(text).form, "(x = 1)");
        EXPECT_EQ(Parsed(text + ")").failure, "ParsingFailure");
        EXPECT_EQ(Parsed(text.substr(1)).failure, "ParsingFailure");
    }
}

TEST(GuardParser, AResetParserParsesANewTextAfterAFailure) {
    ParenthesisedForm form;
    GuardParser parser(form);
    GuardLexer lexer(parser);
    EXPECT_THROW(LexInChunks(lexer, "(x", 0), ParsingFailure);
    EXPECT_THROW(LexInChunks(lexer, "x =", 1), ParsingFailure);
    LexInChunks(lexer, "x of y", 0);
    EXPECT_EQ(form.result, "(x of y)");
    EXPECT_EQ(form.faults, 0);
    // A finished text takes no further token until the next start.
    EXPECT_THROW(lexer.Receive(ConstData("z+")), ParsingFailure);
}

TEST(GuardParser, ASemanticsFailureInFinishExpressionReachesTheCaller) {
    struct Refusing : ParenthesisedForm {
        void FinishExpression() override { throw InvalidOperator(); }
    } refusing;
    GuardParser parser(refusing);
    GuardLexer lexer(parser);
    // The premature end forced by "|" runs FinishExpression, whose error wins.
    EXPECT_THROW(LexInChunks(lexer, "x * y | z", 0), InvalidOperator);
}

// The parser takes its choices from the grammar's table, which must choose what the walk along the
// chains of alternative states would, for every state and symbol.
TEST(GuardParser, TheGrammarsTableChoosesWhatTheWalkChooses) {
    EXPECT_TRUE(TableMatchesTheWalk(GuardLanguage::TheGrammar()));
}

} // namespace
