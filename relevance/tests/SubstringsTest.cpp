// Relevance text over substrings, string positions, the pieces around a delimiter, the
// concatenation aggregates and the unique values of strings, with the exact answers or failures
// a query shows. Pieces keep their place in the text they were cut from, which the "start" and
// "end" of a piece show.
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = AnswerCase;

class StringAnswers : public AnswerTable {};

// This one body runs for each row of the tables instantiated below, so a new case needs only a new
// row. The instantiation names must differ from one another within the suite.
TEST_P(StringAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Positions count characters, not bytes: the ends of the three characters are 1; 2; 3 although the
// middle one takes two bytes. The literals are split before b because it would otherwise extend
// the hex escape. A trailing "; " in an answer is an empty last value. In the row giving 0; 1; 0,
// the following texts are "bc", "c" and "", so the characters start at 0 and 1 in the first and at
// 0 in the second. Converting to string loses the place, so "start" no longer binds, while
// converting to substring keeps it.
const Case substrings[] = {
    {"characters of \"a\xC3\xA9"
     "b\"",
     "a; \xC3\xA9; b"},
    {"ends of characters of \"a\xC3\xA9"
     "b\"",
     "1; 2; 3"},
    {"number of characters of \"\"", "0"},
    {"lengths of preceding texts of characters of \"abc\"", "0; 1; 2"},
    {"following texts of characters of \"abc\"", "bc; c; "},
    {"lengths of following texts of characters of \"abc\"", "2; 1; 0"},
    // the getter works on a copy of the piece: its positions restart at 0
    {"starts of characters of following texts of characters of \"abc\"", "0; 1; 0"},
    {"characters of \"abc\" as string", "a; b; c"},
    {"starts of (characters of \"abc\" as substring)", "0; 1; 2"},
    {"start of (character of \"a\" as string)", "bind: OperationNotDefined"},
    {"lengths of characters of \"ab\"", "1; 1"},
    {"(characters of \"abc\") whose (it = \"b\")", "b"},
};
INSTANTIATE_TEST_SUITE_P(Substrings, StringAnswers, testing::ValuesIn(substrings));

// Characters of one to four bytes: each piece an iterator cuts is found by its byte place, which
// must agree with its character place in the text it was cut from.
#define MIXED "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,b\xC3\xA9,\xE2\x82\xAC"
// The text has nine characters in 18 bytes, with commas at characters 4 and 7 but at bytes 10 and
// 14. Hence the separated pieces start at 0; 5; 8, and a byte offset leaking into an answer would
// show at once. The last row searches the text after the first \xE2\x82\xAC, which begins with the
// four-byte character, so its commas are found at 1 and 4. The macro is pasted between
// neighbouring literals, so it must stay a plain string literal.
const Case piecesOfMixedText[] = {
    {"characters of \"" MIXED "\"",
     "a; \xC3\xA9; \xE2\x82\xAC; \xF0\x9F\x98\x80; ,; b; \xC3\xA9; ,; \xE2\x82\xAC"},
    {"following texts of characters of \"" MIXED "\"",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,b\xC3\xA9,\xE2\x82\xAC; "
     "\xE2\x82\xAC\xF0\x9F\x98\x80,b\xC3\xA9,"
     "\xE2\x82\xAC; \xF0\x9F\x98\x80,b\xC3\xA9,\xE2\x82\xAC; ,b\xC3\xA9,\xE2\x82\xAC; "
     "b\xC3\xA9,\xE2\x82\xAC; "
     "\xC3\xA9,\xE2\x82\xAC; ,\xE2\x82\xAC; \xE2\x82\xAC; "},
    {"starts of substrings \"\xC3\xA9\" of \"" MIXED "\"", "1; 6"},
    {"preceding texts of substrings \"\xC3\xA9\" of \"" MIXED "\"",
     "a; a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,b"},
    {"following texts of substrings \"\xE2\x82\xAC\" of \"" MIXED "\"",
     "\xF0\x9F\x98\x80,b\xC3\xA9,\xE2\x82\xAC; "},
    {"substrings separated by \",\" of \"" MIXED "\"",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80; b\xC3\xA9; \xE2\x82\xAC"},
    {"starts of substrings separated by \",\" of \"" MIXED "\"", "0; 5; 8"},
    {"ends of substrings after \",\" of \"" MIXED "\"", "7; 9"},
    {"preceding texts of substrings between \",\" of \"" MIXED "\"",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,"},
    {"following texts of substrings before \",\" of \"" MIXED "\"",
     ",b\xC3\xA9,\xE2\x82\xAC; ,\xE2\x82\xAC"},
    {"preceding texts of positions of \"\xF0\x9F\x98\x80\xC3\xA9\"",
     "; \xF0\x9F\x98\x80; \xF0\x9F\x98\x80\xC3\xA9"},
    // Pieces of a piece: the iterators work on the piece's own text.
    {"characters of following text of first \",\" of \"" MIXED "\"",
     "b; \xC3\xA9; ,; \xE2\x82\xAC"},
    {"starts of substrings \",\" of following text of first \"\xE2\x82\xAC\" of \"" MIXED "\"",
     "1; 4"},
};
#undef MIXED
INSTANTIATE_TEST_SUITE_P(PiecesOfMixedText, StringAnswers, testing::ValuesIn(piecesOfMixedText));

// A number as index counts characters, a string as index searches. A range may touch the end but
// not pass it: (8, 0) of eight characters is an empty piece at 8, while (6, 3) would reach 9 and
// fails. With the largest 64-bit length, adding the start would overflow, so that row must fail
// without relying on the sum. Plural searches go on after each match: "aa" in "aaaaa" is found at
// 0 and 2, and the one character left cannot match. Searching for the last "aa" in "aaa" still
// finds 1. An empty search text matches nowhere: the singular fails and the plural gives no
// values.
const Case indexedSubstrings[] = {
    {"first 0 of \"abc\" = \"\"", "True"},
    {"first 3 of \"abc\"", "abc"},
    {"first 4 of \"abc\"", "evaluate: ArgumentDoesNotExist"},
    {"first (-1) of \"abc\"", "evaluate: ArgumentDoesNotExist"},
    {"last 2 of \"abcdef\"", "ef"},
    {"start of last 2 of \"abcdef\"", "4"},
    {"end of last 2 of \"abcdef\"", "6"},
    {"last 7 of \"abcdef\"", "evaluate: ArgumentDoesNotExist"},
    {"substring (2, 3) of \"abcdefgh\"", "cde"},
    {"start of substring (8, 0) of \"abcdefgh\"", "8"},
    {"substring (6, 3) of \"abcdefgh\"", "evaluate: ArgumentDoesNotExist"},
    {"substring (-1, 2) of \"abcdefgh\"", "evaluate: ArgumentDoesNotExist"},
    {"substring (1, -2) of \"abcdefgh\"", "evaluate: ArgumentDoesNotExist"},
    {"substring (1, 9223372036854775807) of \"abcdefgh\"", "evaluate: ArgumentDoesNotExist"},
    {"start of first \"b\" of \"abcb\"", "1"},
    {"start of last \"b\" of \"abcb\"", "3"},
    {"first \"\" of \"abcb\"", "evaluate: ArgumentDoesNotExist"},
    {"first \"B\" of \"abcb\"", "evaluate: ArgumentDoesNotExist"},
    {"first \"abcbx\" of \"abcb\"", "evaluate: ArgumentDoesNotExist"},
    {"start of last \"aa\" of \"aaa\"", "1"},
    {"character 1 of \"a\xC3\xA9"
     "b\"",
     "\xC3\xA9"},
    {"end of character 2 of \"a\xC3\xA9"
     "b\"",
     "3"},
    {"character 3 of \"a\xC3\xA9"
     "b\"",
     "evaluate: ArgumentDoesNotExist"},
    {"starts of substrings \"ab\" of \"abcabab\"", "0; 3; 5"},
    {"number of substrings \"aa\" of \"aaaaa\"", "2"},
    {"starts of substrings \"aa\" of \"aaaaa\"", "0; 2"},
    {"substrings \"\" of \"abc\"", "<none>"},
    {"substrings \"x\" of \"abc\"", "<none>"},
    {"preceding text of first \"b\" of \"abc\"", "a"},
    {"following text of first \"b\" of \"abc\"", "c"},
    {"start of first \"c\" of following text of first \"a\" of \"abc\"", "1"},
    {"start of (first \"b\" of \"abc\" as substring)", "1"},
    {"first \"b\" of \"abc\" as string", "b"},
    {"first 2 of \"abc\" = \"ab\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(IndexedSubstrings, StringAnswers, testing::ValuesIn(indexedSubstrings));

// A text of n characters has n + 1 positions, the one past the last character included, so even ""
// has position 0. A position compares like an integer, yet it still knows its text after a "whose"
// filter: position 2 of "abc" passes the test and is then followed by "c".
const Case positions[] = {
    {"positions of \"\"", "0"},
    {"positions of \"abc\"", "0; 1; 2; 3"},
    {"start of character of \"b\"", "0"},
    {"lengths of preceding texts of positions of \"a\xC3\xA9z\"", "0; 1; 2; 3"},
    {"preceding texts of positions of \"a\xC3\xA9z\"", "; a; a\xC3\xA9; a\xC3\xA9z"},
    {"following texts of positions of \"ab\"", "ab; b; "},
    {"lengths of preceding texts of starts of characters of \"abc\"", "0; 1; 2"},
    {"following texts of ends of characters of \"abc\"", "bc; c; "},
    // the text after a position is a new string
    {"starts of following texts of ends of characters of \"ab\"", "0; 0"},
    {"(positions of \"abc\") whose (it > 1)", "2; 3"},
    {"following texts of (positions of \"abc\") whose (it = 2)", "c"},
};
INSTANTIATE_TEST_SUITE_P(Positions, StringAnswers, testing::ValuesIn(positions));

// The valid range runs from 0 to the length, both included: position 3 of a three-character text
// exists and is followed by "", while position 1 of "" fails. Adding 1 to position 2 gives 3, as
// with an integer. In the last row the piece is "cd", so position 1 lies after "c" and nothing of
// "ab" precedes it.
const Case indexedPositions[] = {
    {"position 0 of \"\"", "0"},
    {"position 1 of \"\"", "evaluate: ArgumentDoesNotExist"},
    {"position (-1) of \"abc\"", "evaluate: ArgumentDoesNotExist"},
    {"position 2 of \"abc\" = 2", "True"},
    {"position 2 of \"abc\" + 1", "3"},
    {"preceding text of start of first \"b\" of \"abc\"", "a"},
    {"following text of end of first \"b\" of \"abc\"", "c"},
    {"start of following text of end of first \"b\" of \"abc\"", "0"},
    {"preceding text of position 2 of \"a\xC3\xA9"
     "b\"",
     "a\xC3\xA9"},
    {"following text of position 2 of \"a\xC3\xA9"
     "b\"",
     "b"},
    {"following text of position 3 of \"a\xC3\xA9z\" = \"\"", "True"},
    // positions of a piece count in the piece alone
    {"preceding text of position 1 of last 2 of \"abcd\"", "c"},
};
INSTANTIATE_TEST_SUITE_P(IndexedPositions, StringAnswers, testing::ValuesIn(indexedPositions));

// With n delimiters found, "separated by" gives n + 1 pieces, "before" leaves out the last,
// "after" the first and "between" both. For "banana" cut at "a" the pieces are b, n, n and an
// empty one, so "between" gives n; n. Without a delimiter the whole text is the only separated
// piece and the other three give nothing. An empty delimiter behaves as one that is not found. The
// single piece between the commas of "a,,b" is empty, so it is counted rather than shown. A
// singular phrase over several pieces fails with ArgumentNotUnique.
const Case delimited[] = {
    {"substrings separated by \",\" of \"a,b,c\"", "a; b; c"},
    {"substrings before \",\" of \"a,b,c\"", "a; b"},
    {"substrings after \",\" of \"a,b,c\"", "b; c"},
    {"substrings between \",\" of \"a,b,c\"", "b"},
    {"substring between \",\" of \"a,b,c\"", "b"},
    {"substrings separated by \"a\" of \"banana\"", "b; n; n; "},
    {"substrings after \"a\" of \"banana\"", "n; n; "},
    {"substrings before \"a\" of \"banana\"", "b; n; n"},
    {"substrings between \"a\" of \"banana\"", "n; n"},
    {"substrings separated by \",\" of \"a,,b\"", "a; ; b"},
    {"number of substrings between \",\" of \"a,,b\"", "1"},
    {"substrings separated by \",\" of \"abc\"", "abc"},
    {"substrings before \",\" of \"abc\"", "<none>"},
    {"substrings after \",\" of \"abc\"", "<none>"},
    {"substrings between \",\" of \"abc\"", "<none>"},
    {"number of substrings separated by \",\" of \"\"", "1"},
    {"substrings separated by \"\" of \"abc\"", "abc"},
    {"substrings after \"\" of \"abc\"", "<none>"},
    {"lengths of substrings separated by \"aa\" of \"aaa\"", "0; 1"},
    {"ends of substrings separated by \",\" of \"x,yz\"", "1; 4"},
    {"substring after \"a\" of \"banana\"", "evaluate: ArgumentNotUnique"},
    {"substring after \",\" of \"abc\"", "evaluate: ArgumentDoesNotExist"},
    {"starts of substrings separated by \"\xC3\xA9\" of \"x\xC3\xA9yy\xC3\xA9z\"", "0; 2; 5"},
    // a piece's pieces count in the piece alone
    {"starts of substrings separated by \",\" of following text of first \",\" of \"a,b,c\"",
     "0; 2"},
};
// The names given to these instantiations become part of the test names, so renaming one changes
// what a test filter selects.
INSTANTIATE_TEST_SUITE_P(Delimited, StringAnswers, testing::ValuesIn(delimited));

// Values come out sorted by their bytes and not in input order: "B" (0x42) precedes "a" (0x61),
// and "z" (0x7A) precedes \xC3\xA9. A text sorts before a longer one that starts with it, so "ab"
// comes before "abc". Duplicates merge into one entry with a count: "banana" gives a, b and n with
// 3; 1; 2. No input gives no entries, which makes only the singular phrase fail. An entry can
// still be used as a string, as its length shows.
const Case unique[] = {
    {"unique values of (\"b\"; \"a\"; \"b\")", "a; b"},
    {"multiplicities of unique values of (\"b\"; \"a\"; \"b\")", "1; 2"},
    {"unique values of (\"a\"; \"B\")", "B; a"},
    {"lengths of unique values of (\"ab\"; \"B\"; \"\"; \"B\")", "0; 1; 2"},
    {"unique values of (\"b\"; \"abc\"; \"ab\")", "ab; abc; b"},
    {"unique values of (\"\xC3\xA9\"; \"z\")", "z; \xC3\xA9"},
    {"unique values of characters of \"\"", "<none>"},
    {"unique value of characters of \"\"", "evaluate: ArgumentDoesNotExist"},
    {"multiplicities of unique values of characters of \"banana\"", "3; 1; 2"},
    {"(unique values of characters of \"banana\") whose (multiplicity of it = 3)", "a"},
    {"length of unique value of \"abc\"", "3"},
};
INSTANTIATE_TEST_SUITE_P(UniqueValues, StringAnswers, testing::ValuesIn(unique));

// No values join to "", unlike the unique value of nothing, which fails. Pieces and strings are
// both accepted as input. These rows pass no context, so the non-ASCII character stays.
const Case concatenations[] = {
    {"concatenation of (\"a\"; \"b\"; \"c\")", "abc"},
    {"concatenation of characters of \"\" = \"\"", "True"},
    {"concatenations of characters of \"abc\"", "abc"},
    {"concatenation of (\"a\"; \"\xC3\xA9\"; \"b\")", "a\xC3\xA9"
                                                      "b"},
    {"concatenation of (characters of \"abc\" as string)", "abc"},
};
INSTANTIATE_TEST_SUITE_P(Concatenations, StringAnswers, testing::ValuesIn(concatenations));

// Delimiters go between values, so three values take two and an empty input takes none. An empty
// value still counts as a value: the pieces a, "" and b give a||b.
const Case indexedConcatenations[] = {
    {"concatenation \", \" of (\"a\"; \"b\"; \"c\")", "a, b, c"},
    {"concatenation \"-\" of characters of \"\" = \"\"", "True"},
    {"concatenations \"-\" of characters of \"abc\"", "a-b-c"},
    {"concatenation \"|\" of substrings separated by \",\" of \"a,,b\"", "a||b"},
};
// The prefix must differ from the one used for the previous table, since both belong to the same
// suite.
INSTANTIATE_TEST_SUITE_P(DelimitedConcatenations, StringAnswers,
                         testing::ValuesIn(indexedConcatenations));

// Every phrase binds to its registration with the registered result type.
TEST(StringPhrases, BindWithTheirResultTypes) {
    // The second member holds the expected type name here, not an answer. Cutting phrases give
    // substrings, which keep their place, while joining builds a new string. Converting a
    // character shows the same difference: "as string" and "as substring" yield separate types.
    // Unique values have a type of their own because each carries its count.
    const Case cases[] = {
        {"first 2 of \"abc\"", "substring"},
        {"last \"b\" of \"abc\"", "substring"},
        {"substring (1, 1) of \"abc\"", "substring"},
        {"character 1 of \"abc\"", "substring"},
        {"characters of \"abc\"", "substring"},
        {"substrings \"b\" of \"abc\"", "substring"},
        {"preceding text of character of \"a\"", "substring"},
        {"following text of character of \"a\"", "substring"},
        {"character of \"a\" as string", "string"},
        {"character of \"a\" as substring", "substring"},
        {"position 1 of \"abc\"", "string position"},
        {"positions of \"abc\"", "string position"},
        {"start of character of \"a\"", "string position"},
        {"end of character of \"a\"", "string position"},
        {"preceding text of position 0 of \"a\"", "substring"},
        {"following text of position 0 of \"a\"", "substring"},
        {"substrings separated by \",\" of \"a\"", "substring"},
        {"substrings before \",\" of \"a\"", "substring"},
        {"substrings after \",\" of \"a\"", "substring"},
        {"substrings between \",\" of \"a\"", "substring"},
        {"concatenation of \"a\"", "string"},
        {"concatenation \",\" of \"a\"", "string"},
        {"local encoding concatenation of \"a\"", "string"},
        {"local encoding concatenation \",\" of \"a\"", "string"},
        {"zqv encoding concatenation of \"a\"", "string"},
        {"zqv encoding concatenation \",\" of \"a\"", "string"},
        {"unique values of \"a\"", "string with multiplicity"},
        {"multiplicity of unique value of \"a\"", "integer"},
    };
    // Only the type is asked for, so these rows check how a phrase binds and leave its values to
    // the tables above.
    for (const Case& c : cases)
        EXPECT_EQ(RelevanceType(c.text), c.answer) << c.text;
}

} // namespace
