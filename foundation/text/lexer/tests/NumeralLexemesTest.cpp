// The three numeral lexemes: 64-bit integers with overflow, decimal fractions as doubles, and
// digit runs classified by length. Each is checked whole and fed one byte per chunk.
#include "foundation/text/lexer/FloatingPointNumeralLexeme.h"
#include "foundation/text/lexer/NumeralLexeme.h"
#include "foundation/text/lexer/TimeNumeralLexeme.h"
#include "foundation/text/lexer/tests/TokenRecorder.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string text;
    Tokens tokens; // between "reset" and the end
};

void ExpectTokens(NumeralKind kind, const Case& c) {
    const LexerSetup setup{WordKind::filtered, kind};
    Tokens expected{"reset"};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    expected.push_back("end " + std::to_string(c.text.size()));
    EXPECT_EQ(LexWhole(setup, c.text), expected) << c.text;
    EXPECT_EQ(LexBytewise(setup, c.text), expected) << c.text;
}

} // namespace

TEST(NumeralLexeme, ReadsUnsigned64BitValuesAndReportsOverflowWithTheWholeRange) {
    const Case cases[] = {
        {"0", {"num 0-1 0"}},
        {"007", {"num 0-3 7"}},
        {"18446744073709551615", {"num 0-20 18446744073709551615"}},
        {"18446744073709551616", {"num-overflow 0-20"}},
        {"99999999999999999999999", {"num-overflow 0-23"}},
        // The overflow check is made before each step, so a value that stays below the limit
        // after an overflowing digit is never reported as a value.
        {"184467440737095516150 1", {"num-overflow 0-21", "num 22-23 1"}},
        {"12a", {"num 0-2 12", "word 2-3 a"}},
    };
    for (const Case& c : cases)
        ExpectTokens(NumeralKind::integer, c);
}

TEST(FloatingPointNumeralLexeme, ReadsDigitsWithOnePoint) {
    const Case cases[] = {
        {"1.5", {"fp 1.5"}},
        {".", {"fp 0"}},
        {".5", {"fp 0.5"}},
        {"3.", {"fp 3"}},
        {"0.1", {"fp 0.1"}},
        {"1.25 7", {"fp 1.25", "fp 7"}},
        // The second point ends the numeral and starts the next one.
        {"1.2.3", {"fp 1.2", "fp 0.30000000000000004"}},
        {"2,5", {"fp 2", "char 1-2 2c", "fp 5"}},
    };
    for (const Case& c : cases)
        ExpectTokens(NumeralKind::floating, c);
}

TEST(FloatingPointNumeralLexeme, UsesTheFixedArithmeticOrder) {
    // 0.3 is computed as 0 + 0.1 * 3, which is not the double nearest to 0.3.
    TokenRecorder recorder;
    TestLexer lexer(recorder, LexerSetup{WordKind::filtered, NumeralKind::floating});
    StartReceiveAndEnd(lexer, ConstData(".3"));
    EXPECT_EQ(recorder.tokens.at(1), "fp " + Shortest(0.1 * 3));
    EXPECT_NE(0.1 * 3, 0.3);
}

TEST(TimeNumeralLexeme, ClassifiesRunsByTheirLength) {
    const Case cases[] = {
        {"7", {"one 7"}},
        {"42", {"two 42"}},
        {"123", {"three 123"}},
        {"0005", {"four 5"}},
        {"12345", {"other"}},
        {std::string(40, '9'), {"other"}},
        {"1:02", {"one 1", "char 1-2 3a", "two 2"}},
    };
    for (const Case& c : cases)
        ExpectTokens(NumeralKind::time, c);
}
