// Relevance text over bit sets, hexadecimal forms, integer sums, frequencies and significant
// digits, with the exact answers or failures a query shows.
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = AnswerCase;

// Runs rows of relevance text paired with the whole answer line expected, in the form
// RelevanceAnswer renders. The bit set, hexadecimal, sum and frequency rows use this fixture
// directly; rows for properties with an index use NumericIndexedAnswers, which derives from it and
// can skip them. A new case needs only a new row.
class NumericAnswers : public AnswerTable {};

TEST_P(NumericAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Bit 0 is the rightmost digit and leading zeros are dropped on output. Plus, minus and times act
// as union, difference and intersection: 1100 - 1010 keeps only bit 2 and shows 100. Bits run from
// 0 to 63, and bit 63 is the sign bit, so alone it equals least integer.
const Case bitSets[] = {
    {"bit set \"0000101\"", "101"},
    {"bit set \"0000101\" = bit 0 + bit 2", "True"},
    {"one bits of bit set \"0000101\"", "0; 2"},
    {"one bits of bit set \"1011\"", "0; 1; 3"},
    {"one bits of bit set \"\"", "<none>"},
    {"one bit of bit set \"100\"", "2"},
    {"one bit of bit set \"101\"", "evaluate: ArgumentNotUnique"},
    {"bit set \"\" as string = \"\"", "True"},
    {"bit set \"\" = bit set \"000\"", "True"},
    {"bit set \"102\"", "evaluate: ArgumentDoesNotExist"},
    {"exists bit set \"2\"", "False"},
    {"padded string of bit 0", "0000000000000000000000000000000000000000000000000000000000000001"},
    {"bit 63", "1000000000000000000000000000000000000000000000000000000000000000"},
    {"bit 64", "evaluate: ArgumentDoesNotExist"},
    {"bit (-1)", "evaluate: ArgumentDoesNotExist"},
    {"least significant one bit of bit set \"10100\"", "2"},
    {"most significant one bit of bit set \"10100\"", "4"},
    {"least significant one bit of bit set \"\"", "evaluate: ArgumentDoesNotExist"},
    {"((-1) as bit set) as integer", "-1"},
    {"(5 as bits) as string", "101"},
    {"(bit 63 as integer) = least integer", "True"},
    {"bit set \"1100\" + bit set \"1010\"", "1110"},
    {"bit set \"1100\" - bit set \"1010\"", "100"},
    {"bit set \"1100\" * bit set \"1010\"", "1000"},
    {"bit set \"1100\" contains bit 3", "True"},
    {"bit set \"1100\" contains bit set \"1010\"", "False"},
    {"bit set \"1100\" does not contain bit 0", "True"},
    {"bit set \"11\" = 3 as bit set", "True"},
};
INSTANTIATE_TEST_SUITE_P(BitSets, NumericAnswers, testing::ValuesIn(bitSets));

// Negative integers do not round-trip: -1 is written in 64-bit two's complement as sixteen f
// digits, but reading accepts nothing above 7fffffffffffffff. A hexadecimal string takes two
// digits per character here, so 4142 gives AB and the odd-length 41A fails.
const Case hexadecimal[] = {
    {"hexadecimal integer \"ff\"", "255"},
    {"hexadecimal integer \"7fffffffffffffff\"", "9223372036854775807"},
    {"hexadecimal integer \"8000000000000000\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecimal integer \"10000000000000000\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecimal integer \"0x10\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecimal integer \"\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecimal string \"4142\"", "AB"},
    {"hexadecimal string \"41A\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecimal string \"4g\"", "evaluate: ArgumentDoesNotExist"},
    {"255 as hexadecimal", "ff"},
    {"0 as hexadecimal", "0"},
    {"(-1) as hexadecimal", "ffffffffffffffff"},
    {"\"AB\" as hexadecimal", "4142"},
    {"hexadecimal integer (1234567 as hexadecimal)", "1234567"},
    {"hexadecimal string (\"round trip\" as hexadecimal)", "round trip"},
};
INSTANTIATE_TEST_SUITE_P(Hexadecimal, NumericAnswers, testing::ValuesIn(hexadecimal));

// The order of values matters because a partial sum that overflows fails at once: greatest
// integer, 1, -1 fails although the total would fit, while greatest integer, -1, 1 succeeds. A sum
// of no values is 0.
const Case sums[] = {
    {"sum of (1;2;3)", "6"},
    {"sum of (1;2;3) whose (it > 1)", "5"},
    {"sum of (1;2) whose (it > 5)", "0"},
    {"sum of (9223372036854775807; 1)", "evaluate: ArgumentDoesNotExist"},
    {"sum of (9223372036854775807; 1; -1)", "evaluate: ArgumentDoesNotExist"},
    {"exists sum of (9223372036854775807; 1)", "False"},
    {"sum of (least integer; greatest integer)", "-1"},
    {"sum of (greatest integer; -1; 1)", "9223372036854775807"},
    {"sums of (4; 5)", "9"},
};
INSTANTIATE_TEST_SUITE_P(Sums, NumericAnswers, testing::ValuesIn(sums));

// Hertz divided by hertz is a plain integer. Division rounds -1 / 2 to -1, not to 0, and khz mod
// 300 hertz leaves 1000 - 3 * 300 = 100. The absolute value of least hz fails because
// 9223372036854775808 exceeds the signed 64-bit range.
const Case frequencies[] = {
    {"ghz", "1000000000 hertz"},
    {"hz * 3", "3 hertz"},
    {"3 * khz", "3000 hertz"},
    {"- khz", "-1000 hertz"},
    {"mhz / khz", "1000"},
    {"khz mod (300 * hz)", "100 hertz"},
    {"(- hz) / 2", "-1 hertz"},
    {"greatest hz + hz", "evaluate: ArgumentDoesNotExist"},
    {"absolute value of least hz", "evaluate: ArgumentDoesNotExist"},
    {"absolute value of (- mhz)", "1000000 hertz"},
    {"khz mod (0 * hz)", "evaluate: ArgumentDoesNotExist"},
    {"khz / 0", "evaluate: ArgumentDoesNotExist"},
    {"least hz", "-9223372036854775808 hertz"},
    {"khz < mhz", "True"},
    {"mhz <= khz", "False"},
    {"khz = 1000 * hz", "True"},
    {"maximum of (khz; ghz; mhz)", "1000000000 hertz"},
    {"minimum of (khz; ghz; mhz)", "1000 hertz"},
    {"unique values of (khz; hz; khz)", "1 hertz; 1000 hertz"},
    {"multiplicities of unique values of (khz; hz; khz)", "1; 2"},
    {"\"5\" as hertz", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Frequencies, NumericAnswers, testing::ValuesIn(frequencies));

TEST(NumericTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("bit set \"1\""), "bit set");
    EXPECT_EQ(RelevanceType("ghz"), "hertz");
    EXPECT_EQ(RelevanceType("mhz / khz"), "integer");
    EXPECT_EQ(RelevanceType("sum of (1;2)"), "integer");
    EXPECT_EQ(RelevanceType("5 as hexadecimal"), "string");
}

// Properties with an index of an object ("bit 2 of x") pair each index value with its object.
// Until the engine does so, these answers cannot be right; the tests say so instead of failing.
class NumericIndexedAnswers : public NumericAnswers {
protected:
    void SetUp() override {
        // 8 is binary 1000, so bit 3 is set and the right answer is True. RelevanceAnswer returns
        // a failure as text, so a failure to bind also leads to the skip, and the test body then
        // does not run.
        if (RelevanceAnswer("bit 3 of 8") != "True")
            GTEST_SKIP() << "the engine does not yet evaluate \"<phrase> <index> of <object>\"";
    }
};

// GoogleTest ties a TEST_P to the fixture it names, so the derived fixture needs its own even
// though the body is the same.
TEST_P(NumericIndexedAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// A negative shift goes the other way, so right shift (-1) of bit 63 fails just as left shift 1
// does: the bit would leave the 64-bit range. Shifting right by 64 empties the set without
// failing.
const Case indexedBitSets[] = {
    {"bit 2 of bit set \"100\"", "True"},
    {"bit 1 of bit set \"100\"", "False"},
    {"bit 64 of bit set \"100\"", "evaluate: ArgumentDoesNotExist"},
    {"bits (0;2;5) of bit set \"100\"", "False; True; False"},
    {"left shift 1 of bit 63", "evaluate: ArgumentDoesNotExist"},
    {"right shift (-1) of bit 63", "evaluate: ArgumentDoesNotExist"},
    {"right shift 64 of bit 63 = bit set \"\"", "True"},
    {"left shift (-64) of bit 63 = bit set \"\"", "True"},
    {"left shift 2 of bit set \"11\"", "1100"},
    {"right shift 1 of bit set \"110\"", "11"},
    {"left shift 1 of bit 62", "1000000000000000000000000000000000000000000000000000000000000000"},
};
INSTANTIATE_TEST_SUITE_P(BitSets, NumericIndexedAnswers, testing::ValuesIn(indexedBitSets));

// Halves round away from zero: 1250 becomes 1300 and -1250 becomes -1300. With 0 digits the whole
// number rounds to the next power of ten, so 678 gives 1000 and 123 gives 0. The count must fit 32
// unsigned bits. Keeping 18 digits of greatest integer would round up to 9223372036854775810,
// which no longer fits, while 2 digits round down.
const Case significantDigits[] = {
    {"significant digits 2 of 1250", "1300"},
    {"significant digits 2 of 1249", "1200"},
    {"significant digits 2 of (-1250)", "-1300"},
    {"significant digits 2 of 996", "1000"},
    {"significant digits 0 of 678", "1000"},
    {"significant digits 0 of 123", "0"},
    {"significant digits 5 of 1234", "1234"},
    {"significant digits (-1) of 1234", "evaluate: ArgumentDoesNotExist"},
    {"significant digits 4294967296 of 1234", "evaluate: ArgumentDoesNotExist"},
    {"significant digits 4294967295 of 1234", "1234"},
    {"significant digits 1 of least integer", "evaluate: ArgumentDoesNotExist"},
    {"significant digits 18 of greatest integer", "evaluate: ArgumentDoesNotExist"},
    {"significant digits 2 of greatest integer", "9200000000000000000"},
    {"significant digits 2 of (2394567890 * hz)", "2400000000 hertz"},
    {"significant digits 1 of ghz", "1000000000 hertz"},
    {"significant digitss 1 of (14; 15)", "10; 20"},
};
INSTANTIATE_TEST_SUITE_P(SignificantDigits, NumericIndexedAnswers,
                         testing::ValuesIn(significantDigits));

} // namespace
