// Site version lists end to end: read from text (skipped separators, the byte that ends the
// list, numerals beyond 32 bits and beyond the 128th), printed without trailing zeros, compared
// as numbers component by component, tested for dominance, taken apart, aggregated, and the
// vocabulary with its fingerprint functions.
#include "relevance/tests/AnswerTables.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <string>
#include <vector>

namespace {

#define L(text) "site version list \"" text "\""

class SiteVersionListAnswers : public AnswerTable {};

TEST_P(SiteVersionListAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const AnswerCase read[] = {
    {L("1,2,3"), "1,2,3"},
    {L("1,2,3,0,0"), "1,2,3"},
    {L("1,2,3") " = " L("1,2,3,0,0"), "True"},
    {L("1 2 3") " = " L("1,2,3"), "True"},
    {L("1,,2,3"), "1,2,3"},
    {L(",1"), "1"},
    {L(" \t1,\r\n2 "), "1,2"},
    {L("1.2.3"), "1"},
    {L("4,5x,6"), "4,5"},
    // The all-zero list prints as the empty string ("<none>" would be no list at all).
    {L("") " as string = \"\"", "True"},
    {L("abc") " as string = \"\"", "True"},
    {L("0,0,0") " as string = \"\"", "True"},
    {L("abc") " = " L(""), "True"},
    {"number of " L(""), "1"},
    {L("007,08"), "7,8"},
    {L("4294967295"), "4294967295"},
    {L("4294967296"), "4294967295"},
    {L("123456789012345678901234567890"), "4294967295"},
    {L("1,123456789012345678901234567890,3"), "1,4294967295,3"},
    {"\"1,2\" as site version list", "1,2"},
    {"(\"5,0\" as site version list) as string", "5"},
};
INSTANTIATE_TEST_SUITE_P(Read, SiteVersionListAnswers, testing::ValuesIn(read));

const AnswerCase compared[] = {
    {L("1,10") " > " L("1,2"), "True"},          {L("2") " > " L("1,99"), "True"},
    {L("1,2") " < " L("1,2,0,1"), "True"},       {L("1,2") " <= " L("1,2,0"), "True"},
    {L("1,2") " < " L("1,2,0"), "False"},        {L("4294967295") " > " L("2147483648"), "True"},
    {L("2,5") " contains " L("1,5"), "True"},    {L("2,5") " contains " L("2,5"), "True"},
    {L("2,5") " contains " L("1,6"), "False"},   {L("2,5") " > " L("1,6"), "True"},
    {L("2,5") " contains " L("2,5,1"), "False"}, {L("") " contains " L(""), "True"},
};
INSTANTIATE_TEST_SUITE_P(Compared, SiteVersionListAnswers, testing::ValuesIn(compared));

const AnswerCase components[] = {
    {"component 0 of " L("7,8"), "7"},
    {"component 1 of " L("7,8"), "8"},
    {"component 5 of " L("7,8"), "0"},
    {"component 127 of " L("7,8"), "0"},
    {"component 200 of " L("7,8"), "0"},
    {"component 9223372036854775807 of " L("7,8"), "0"},
    {"component (-1) of " L("7,8"), "evaluate: ArgumentDoesNotExist"},
    {"exists component (-1) of " L("7,8"), "False"},
    {"component 0 of " L("4294967295"), "4294967295"},
};
INSTANTIATE_TEST_SUITE_P(Components, SiteVersionListAnswers, testing::ValuesIn(components));

const AnswerCase aggregated[] = {
    {"minimum of site version lists (\"2\"; \"1,5\"; \"3\")", "1,5"},
    {"maximum of site version lists (\"2\"; \"1,5\"; \"3\")", "3"},
    {"extrema of site version lists (\"2\"; \"1,5\")", "1,5, 2"},
    {"minimum of site version lists (\"2\"; \"1,5\") whose (false)",
     "evaluate: ArgumentDoesNotExist"},
    {"multiplicities of unique values of site version lists (\"1\"; \"1,0\"; \"2\")", "2; 1"},
    {"unique values of site version lists (\"1,10\"; \"1,2\")", "1,2; 1,10"},
};
INSTANTIATE_TEST_SUITE_P(Aggregated, SiteVersionListAnswers, testing::ValuesIn(aggregated));

std::string Numerals(int count, const std::string& numeral) {
    std::string text;
    for (int n = 0; n < count; ++n)
        text += (n > 0 ? "," : "") + numeral;
    return text;
}

// Numerals after the 128th are ignored; the longest text holds 128 ten-digit numbers.
TEST(SiteVersionListText, KeepsTheFirst128Numerals) {
    const std::string list = "site version list \"" + Numerals(130, "7") + "\"";
    EXPECT_EQ(RelevanceAnswer(list), Numerals(128, "7"));
    EXPECT_EQ(RelevanceAnswer("component 127 of " + list), "7");
    EXPECT_EQ(RelevanceAnswer("component 128 of " + list), "0");
    const std::string longest = Numerals(130, "4294967295");
    EXPECT_EQ(RelevanceAnswer("site version list \"" + longest + "\""),
              Numerals(128, "4294967295"));
    EXPECT_EQ(Numerals(128, "4294967295").size(), 1407u);
}

using namespace corevocabulary;

constexpr FingerprintFunction pure = &DependsOnlyOnParameters;

TEST(SiteVersionListVocabulary, EveryEntryIsRegisteredWithItsTypes) {
    EXPECT_NO_THROW(TypeNamed("site version list with multiplicity"));
    ExpectProperties({
        {"", "site version list", "site version lists", "string", "site version list", pure},
        {"site version list", "component", "components", "integer", "integer", pure},
        {"site version list", "unique value", "unique values", "",
         "site version list with multiplicity", pure},
        {"site version list with multiplicity", "multiplicity", "multiplicities", "", "integer",
         pure},
        {"site version list", "minimum", "minima", "", "site version list", pure},
        {"site version list", "maximum", "maxima", "", "site version list", pure},
        {"site version list", "extrema", "extremas", "", "( site version list, site version list )",
         pure},
    });
    ExpectCasts({
        {"string", "site version list", "site version list", pure},
        {"site version list", "string", "string", pure},
    });
    ExpectOperators({
        {BinaryOperatorID::equal, "site version list", "site version list", "boolean", pure},
        {BinaryOperatorID::lessThan, "site version list", "site version list", "boolean", pure},
        {BinaryOperatorID::lessThanOrEqual, "site version list", "site version list", "boolean",
         pure},
        {BinaryOperatorID::contains, "site version list", "site version list", "boolean", pure},
    });
}

} // namespace
