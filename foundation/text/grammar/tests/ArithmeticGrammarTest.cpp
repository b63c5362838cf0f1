// The parser on a small arithmetic language: precedence and associativity from the grammar
// alone, where each kind of malformed input fails, deep nesting, reuse after a failure, and
// random token sequences.
#include "foundation/text/grammar/tests/ArithmeticLanguage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class ArithmeticParsing : public testing::Test {
protected:
    // The postfix text of `text`; fails the test when the parse fails.
    std::string Postfix(const std::string& text) {
        std::size_t step = 0;
        if (!Parse(text, step)) ADD_FAILURE() << "\"" << text << "\" failed at step " << step;
        return calculator.postfix;
    }
    // The step at which `text` fails; -1 when it parses.
    long FailingStep(const std::string& text) {
        std::size_t step = 0;
        return Parse(text, step) ? -1 : static_cast<long>(step);
    }

private:
    // Parses `text` afresh; false, with the failing step in `step`, when the parse fails.
    bool Parse(const std::string& text, std::size_t& step) {
        parser.Reset();
        calculator.Reset();
        try {
            ParseArithmetic(parser, calculator, text, step);
        } catch (const ParsingFailure&) {
            return false;
        }
        return true;
    }

protected:
    Calculator calculator;
    Parser<Arithmetic, ArithmeticRPN> parser{ArithmeticGrammar(), calculator};
};

} // namespace

TEST_F(ArithmeticParsing, GrammarFixesPrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        const char* postfix;
        double value;
    };
    const Case cases[] = {
        {"7", "7 =", 7},
        {"1 + 2 * 3", "1 2 3 * + =", 7},
        {"1 * 2 + 3", "1 2 * 3 + =", 5},
        {"1 - 2 - 3", "1 2 - 3 - =", -4},
        {"8 / 4 / 2", "8 4 / 2 / =", 1},
        {"2 ^ 3 ^ 2", "2 3 2 ^ ^ =", 512},
        {"- 2 ^ 2", "2 2 ^ neg =", -4},
        {"2 * - 3", "2 3 neg * =", -6},
        {"1 - - 2", "1 2 neg - =", 3},
        {"- 2 - 3", "2 neg 3 - =", -5},
        {"( 1 + 2 ) * 3", "1 2 + 3 * =", 9},
        {"( ( 7 ) )", "7 =", 7},
        {"1 + 2 ^ 2 * 3 - 4", "1 2 2 ^ 3 * + 4 - =", 9},
        {"2 ^ ( 1 + 1 ) ^ 2", "2 1 1 + 2 ^ ^ =", 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Postfix(c.text), c.postfix) << c.text;
        EXPECT_TRUE(parser.Accepted()) << c.text;
        ASSERT_EQ(calculator.values.size(), 1U) << c.text;
        EXPECT_EQ(calculator.values[0], c.value) << c.text;
    }
}

TEST_F(ArithmeticParsing, MalformedInputFailsWhereItGoesWrong) {
    struct Case {
        const char* text;
        long step; // the failing token, or the token count when the end is incomplete
    };
    const Case cases[] = {
        {"", 0},            // empty input
        {"1 +", 2},         // dangling operator
        {"1 + 2 *", 4},     // dangling operator after a complete sum
        {"( 1", 2},         // unclosed parenthesis
        {"- -", 2},         // prefixes without an operand
        {"+ 1", 0},         // nothing starts with "+"
        {")", 0},           // nor with ")"
        {"( )", 1},         // nothing inside
        {"1 * * 2", 2},     // an operator where an operand belongs
        {"1 2", 1},         // input after a complete sentence
        {"1 ) + 2", 1},     // a stray ")" completes the sentence, then fails
        {"1 + ( 2 * 3", 6}, // unclosed inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailingStep(c.text), c.step) << c.text;
}

TEST_F(ArithmeticParsing, StrayTokenCompletesTheSentenceBeforeItFails) {
    EXPECT_EQ(FailingStep("1 + 2 )"), 3);
    // The whole expression was reduced, its final action included, before ")" was refused.
    EXPECT_EQ(calculator.postfix, "1 2 + =");
}

TEST_F(ArithmeticParsing, NestingBeyondTheInlineStackParses) {
    const int depth = 150;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "( - ";
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += " )";
    Postfix(text);
    ASSERT_EQ(calculator.values.size(), 1U);
    EXPECT_EQ(calculator.values[0], 1); // an even number of negations
}

TEST_F(ArithmeticParsing, ResetParserParsesAfterAFailure) {
    EXPECT_EQ(FailingStep("( 1 + 2"), 4);
    EXPECT_EQ(Postfix("3 * ( 1 + 2 )"), "3 1 2 + * =");
}

TEST_F(ArithmeticParsing, ShiftWithoutAppendFails) {
    EXPECT_THROW(parser.Shift(), ParsingFailure);
    parser.Append(Arithmetic::number);
    calculator.PushNumber(1);
    parser.Shift();
    EXPECT_THROW(parser.Shift(), ParsingFailure);
}

TEST_F(ArithmeticParsing, SymbolsOutsideTheLanguageFail) {
    EXPECT_THROW(parser.Append(Arithmetic::sentence), ParsingFailure);
    parser.Reset();
    EXPECT_THROW(parser.Append(static_cast<Arithmetic::PartOfSpeech>(99)), ParsingFailure);
    parser.Reset();
    EXPECT_THROW(parser.Append(static_cast<Arithmetic::PartOfSpeech>(-1)), ParsingFailure);
}

// Any sequence of symbols, terminals, non-terminals and values outside the language alike,
// either parses or fails with ParsingFailure. Every number and non-terminal stands for one value,
// so a parsed sequence leaves exactly one.
TEST_F(ArithmeticParsing, RandomSymbolSequencesParseOrFailCleanly) {
    std::mt19937 random(1142);
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        parser.Reset();
        calculator.Reset();
        const int length = static_cast<int>(random() % 10);
        try {
            for (int i = 0; i < length; ++i) {
                // Mostly terminals, sometimes any symbol or one beyond the sentence.
                const int symbol =
                    random() % 3 ? static_cast<int>(random() % 8) : static_cast<int>(random() % 19);
                parser.Append(static_cast<Arithmetic::PartOfSpeech>(symbol));
                const bool hasValue =
                    symbol == Arithmetic::number ||
                    (symbol >= Arithmetic::primary && symbol < Arithmetic::sentence);
                if (hasValue) calculator.PushNumber(random() % 5);
                parser.Shift();
            }
            parser.Flush();
        } catch (const ParsingFailure&) {
            continue;
        }
        ++parsed;
        EXPECT_TRUE(parser.Accepted());
        EXPECT_EQ(calculator.values.size(), 1U) << calculator.postfix;
    }
    EXPECT_GT(parsed, 0);
}
