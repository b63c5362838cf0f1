// Relevance text over regular expressions and their matches, with the exact answers or failures
// a query shows; positions are checked with the start-up content-exchange encoding and with
// UTF-8, and under both process locales.
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

// Runs tables of relevance text about regular expressions, first comparisons and then matches,
// through one shared test body. RegexCharacterAnswers stands apart because it repeats its cases
// under several locales and encodings and so calls RelevanceAnswer itself.
class RegexAnswers : public AnswerTable {};

TEST_P(RegexAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Equality needs the whole string to match, so regex "a|abc" equals "abc" although its first
// alternative covers only "a". In "ends with", ^ still means the start of the whole string, hence
// "ab" does not end with "^b". An invalid pattern alone fails at bind, since RelevanceAnswer asks
// for a string first; under exists it is evaluated and fails to compile.
const Case relations[] = {
    {"\"abc\" contains regex \"b\"", "True"},
    {"\"abc\" contains regex \"^b\"", "False"},
    {"\"ABC\" contains regex \"b\"", "False"},
    {"\"ABC\" contains case insensitive regex \"b\"", "True"},
    {"\"ABC\" contains case insensitive regular expression \"b\"", "True"},
    {"\"abc\" = regex \"a.c\"", "True"},
    {"regex \"a.c\" = \"abc\"", "True"},
    {"\"abcd\" = regular expression \"a.c\"", "False"},
    {"\"abc\" = regex \"a|abc\"", "True"},
    {"\"abc\" starts with regex \"b\"", "False"},
    {"\"abc\" starts with regex \"a|b\"", "True"},
    {"\"abab\" ends with regex \"ab\"", "True"},
    {"\"ab\" ends with regex \"a|b$\"", "True"},
    {"\"ab\" ends with regex \"^b\"", "False"},
    {"\"abc\" does not contain regex \"x\"", "True"},
    {"number of regexes \"a\"", "1"},
    {"regex \"(\"", "bind: OperationNotDefined"},
    {"exists regex \"(\"", "evaluate: RegComp_Failed"},
    {"\"a\" contains regex \"a{1\"", "evaluate: RegComp_Failed"},
    {"(\"ab\"; \"cd\"; \"ax\") whose (it starts with regex \"a\")", "ab; ax"},
    {"regex escape of \"x,y-z\"", "x\\,y\\-z"},
    {"regex escape of \"1+1\"", "1\\+1"},
    {"regex escape of \"abc\"", "abc"},
    {"\"a.b\" = regex (regex escape of \"a.b\")", "True"},
    {"\"axb\" = regex (regex escape of \"a.b\")", "False"},
};
INSTANTIATE_TEST_SUITE_P(Relations, RegexAnswers, testing::ValuesIn(relations));

// The search resumes one character after the previous start, so matches may overlap: "aa" is found
// in "aaaa" at 0, 1 and 2. ^ does not match again at a resumed position. Starts count from the
// whole string, so "c" in substring (2, 3) of "abcde" starts at 2. Parts are numbered from 1, and
// a group that took no part, such as (x) in "(x)|(n)", still yields one.
const Case matches[] = {
    {"matches (regex \"a\") of \"banana\"", "a; a; a"},
    {"starts of matches (regex \"a\") of \"banana\"", "1; 3; 5"},
    {"starts of matches (regex \"aa\") of \"aaaa\"", "0; 1; 2"},
    {"starts of matches (regex \"a*\") of \"ba\"", "0; 1"},
    {"lengths of matches (regex \"a*\") of \"ba\"", "0; 1"},
    {"number of matches (regex \"a*\") of \"\"", "1"},
    {"number of matches (regex \"x\") of \"\"", "0"},
    {"number of matches (regex \"^a\") of \"aaa\"", "1"},
    {"first match (regex \"n.n\") of \"banana\"", "nan"},
    {"start of first match (regex \"n.n\") of \"banana\"", "2"},
    {"number of first matches (regex \"a\") of \"banana\"", "1"},
    {"first match (regex \"x\") of \"banana\"", "evaluate: ArgumentDoesNotExist"},
    {"parenthesized parts of first match (regex \"(a)(n)\") of \"banana\"", "a; n"},
    {"parenthesized part 2 of first match (regex \"(a)(n)\") of \"banana\"", "n"},
    {"parenthesized part 0 of first match (regex \"(a)(n)\") of \"banana\"",
     "evaluate: ArgumentDoesNotExist"},
    {"parenthesized part 3 of first match (regex \"(a)(n)\") of \"banana\"",
     "evaluate: ArgumentDoesNotExist"},
    {"number of parenthesized parts of first match (regex \"an\") of \"banana\"", "0"},
    {"starts of parenthesized parts of first match (regex \"(x)|(n)\") of \"banana\"", "2; 2"},
    {"start of first match (regex \"c\") of substring (2, 3) of \"abcde\"", "2"},
    {"(first match (regex \"n.n\") of \"banana\") as string", "nan"},
    {"following text of first match (regex \"n\") of \"banana\"", "ana"},
};
INSTANTIATE_TEST_SUITE_P(Matches, RegexAnswers, testing::ValuesIn(matches));

// The positions of matches count characters, whatever encoding the platform matches in and
// whatever the process locale.
class RegexCharacterAnswers : public testing::TestWithParam<const char*> {};

TEST_P(RegexCharacterAnswers, PositionsCountCharacters) {
    // The literals are split after the byte escapes because a following a or b would be read as
    // another hexadecimal digit. The euro sign takes three bytes and the accented e two, so the
    // two b characters lie at bytes 3 and 6 but at characters 1 and 3.
    const Case cases[] = {
        {"first match (regex \"a\") of \"\xC3\xA9"
         "a\"",
         "a"},
        {"start of first match (regex \"a\") of \"\xC3\xA9"
         "a\"",
         "1"},
        {"starts of matches (regex \"b\") of \"\xE2\x82\xAC"
         "b\xC3\xA9"
         "b\"",
         "1; 3"},
        {"\"\xC3\xA9\" = regex \"^.$\"", "True"},
    };
    const SavedEncodingLabels savedLabels;
    for (const char* locale : {"C", "C.UTF-8"}) {
        const Testing::ScopedLocale scoped(locale);
        // A missing locale fails the test and leaves the function here, so the remaining cases are
        // not run.
        ASSERT_TRUE(scoped.Active()) << locale;
        // This must follow the change of locale, because the process's character sets are taken
        // from the locale in force at the call.
        InitializeEncoding(GetParam(), false);
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text << " in " << locale;
        InitializeEncoding("US-ASCII", false);
    }
}

// Each encoding runs under both locales, and the expected answers are the same in all six
// combinations.
INSTANTIATE_TEST_SUITE_P(ContentExchangeEncodings, RegexCharacterAnswers,
                         testing::Values("US-ASCII", "UTF-8", "ISO-8859-1"));

TEST(RegexTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("regex \"a\""), "regular expression");
    EXPECT_EQ(RelevanceType("first match (regex \"a\") of \"a\""), "regular expression match");
    EXPECT_EQ(RelevanceType("parenthesized parts of first match (regex \"(a)\") of \"a\""),
              "substring");
}

} // namespace
