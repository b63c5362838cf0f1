// Boolean and numeric aggregates, "numeric value", the trims and the tuple-string inspectors
// from relevance text to the answer a query shows, under the C and a UTF-8 locale.
#include "relevance/tests/PortableAnswers.h"

#include <gtest/gtest.h>

namespace {

using portableanswers::LocaleAnswers;

class AggregateAnswers : public LocaleAnswers {};

const std::string e = "\xC3\xA9";

#define TENTH "floating point \"0.1\""

TEST_P(AggregateAnswers, BooleanAndNumericAggregates) {
    Expect({
        {"conjunction of (true; false; true)", "False"},
        {"conjunction of (true; true)", "True"},
        {"conjunction of (true; false) whose (it)", "True"},
        {"disjunction of (false; true; false)", "True"},
        {"disjunction of (false; false) whose (it)", "False"},
        {"conjunction of (1 = 1)", "True"},
        {"product of (2; 3)", "6"},
        {"product of (integers in (1, 0))", "0"},
        {"product of (1; 2) whose (it > 5)", "1"},
        {"product of (4294967296; 4294967296; 0)", "evaluate: ArgumentDoesNotExist"},
        {"product of (0; 4294967296; 4294967296)", "0"},
        {R"(mean of (1; 2; 4) > floating point "2.3333333333333")", "True"},
        {R"(mean of (1; 2; 4) < floating point "2.3333333333334")", "True"},
        {R"(mean of (floating point "1.5"; floating point "2.5") = 2)", "True"},
        {"nan of mean of (1; 2) whose (it > 5)", "True"},
        {"invalid of mean of (1; 2) whose (it > 5)", "True"},
        {"standard deviation of (2; 4; 4; 4; 5; 5; 7; 9) = 2", "True"},
        {"standard deviation of (" TENTH "; " TENTH "; " TENTH ") = 0", "True"},
        {"nan of standard deviation of (" TENTH "; " TENTH "; " TENTH ")", "False"},
        {"invalid of standard deviation of (" TENTH "; " TENTH "; " TENTH ")", "False"},
        {"nan of standard deviation of (1; 2) whose (it > 5)", "True"},
        {"standard deviation of 3 = 0", "True"},
    });
}

TEST_P(AggregateAnswers, NumericValueOfAString) {
    Expect({
        {R"(numeric value of "-42")", "42"},
        {R"(numeric value of "abc123def456")", "123"},
        {R"(numeric value of "9223372036854775807")", "9223372036854775807"},
        {R"(numeric value of "9223372036854775808")", "evaluate: ArgumentDoesNotExist"},
        {R"(numeric values of ("1"; "x"; "v2"))", "1; 2"},
        {"numeric value of \"" + e + "7\"", "7"},
    });
}

TEST_P(AggregateAnswers, TrimsAndTupleStrings) {
    Expect({
        {R"(("%09 x%0a" as trimmed string) = "x")", "True"},
        {R"(("%09 x%0a" as left trimmed string) = "x%0a")", "True"},
        {R"(("%09 x%0a" as right trimmed string) = "%09 x")", "True"},
        {R"(length of (" %0b " as trimmed string))", "1"},
        {"\" " + e + " \" as trimmed string", e},
        {R"(tuple string items of "a, b, c")", "a; b; c"},
        {R"(indexes of tuple items of "a, b, c")", "0; 1; 2"},
        {R"(number of tuple items of "a, , b")", "3"},
        {R"(number of tuple items of "a, ")", "1"},
        {R"(number of tuple items of "")", "0"},
        {R"(tuple string items of "a,b")", "evaluate: BadTupleString"},
        {R"(tuple string items of "a,")", "evaluate: BadTupleString"},
        {R"(tuple string items of "a, (b")", "evaluate: MismatchedParentheses"},
        {R"(tuple string item 0 of "a, (b")", "a"},
        {R"(tuple string item 1 of "a, b")", "b"},
        {R"(tuple string item 2 of "a, b")", "evaluate: ArgumentDoesNotExist"},
        {R"(tuple string item (-1) of "a, b")", "evaluate: ArgumentDoesNotExist"},
        {R"x(tuple string item 0 of "( a, b )")x", "a, b"},
        {R"x(strings of tuple items of "x, ( a, b )")x", "x; a, b"},
        {R"(tuple item 0 of "x" as string)", "bind: OperationNotDefined"},
        {R"(tuple items of "x, y" as string)", "x; y"},
        {R"(tuple string of ("a"; "b, c"))", "a, ( b, c )"},
        {R"(length of tuple string of ("a"; "b") whose (it = "c"))", "0"},
        {R"(tuple string items of tuple string of ("a"; "b, c"; "d"))", "a; b, c; d"},
        {R"x(tuple string items of tuple string of "(x")x", "evaluate: MismatchedParentheses"},
    });
}

INSTANTIATE_TEST_SUITE_P(Locales, AggregateAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
