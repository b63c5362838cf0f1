// Relevance text over integer and string sets, with the exact answers or failures a query
// shows.
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

// Checks integer and string sets built from lists of values: their elements, operators,
// containment and result types. Rows that need an empty set build it with NO_INTEGERS.
class SetAnswers : public AnswerTable {};

TEST_P(SetAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// The filter rejects both values but the list keeps its integer type, which gives an empty integer
// set. As a string literal it joins with the literals beside it in a row.
#define NO_INTEGERS "set of ((1; 2) whose (false))"

// Elements come out once each in ascending order; strings compare by character code, so "B"
// precedes "a", and a prefix precedes the longer string. Minus keeps what only the left set has:
// {1, 2, 3} - {3, 4} gives 1; 2. An empty set is contained in {1, 2}, and the intersection of no
// sets is empty.
const Case sets[] = {
    {"size of set of (3; 1; 3)", "2"},
    {"elements of set of (3; 1; 3)", "1; 3"},
    {"elements of set of (3; -5; 0)", "-5; 0; 3"},
    {"size of " NO_INTEGERS, "0"},
    {"elements of " NO_INTEGERS, "<none>"},
    {"elements of set of (\"a\"; \"B\"; \"abc\"; \"ab\")", "B; a; ab; abc"},
    {"size of set of (\"b\"; \"B\")", "2"},
    {"elements of (set of (1; 2; 3) + set of (3; 4))", "1; 2; 3; 4"},
    {"elements of (set of (1; 2; 3) - set of (3; 4))", "1; 2"},
    {"elements of (set of (1; 2; 3) * set of (3; 4))", "3"},
    {"size of (set of (1; 2) - set of (1; 2))", "0"},
    {"set of (1; 2) - " NO_INTEGERS " = set of (2; 1)", "True"},
    {"set of (1; 2) = set of (2; 1; 2)", "True"},
    {"set of (1; 2) = set of (1)", "False"},
    {"set of (1; 2) contains 2", "True"},
    {"set of (1; 2) contains 5", "False"},
    {NO_INTEGERS " contains 0", "False"},
    {"set of (1; 2) contains " NO_INTEGERS, "True"},
    {"set of (1; 2) contains set of (1; 2)", "True"},
    {"set of (1; 2) contains set of (2; 3)", "False"},
    {"set of (\"a\"; \"b\") contains \"A\"", "False"},
    {"set of (1; 2) does not contain 3", "True"},
    {"size of union of ((set of 1; set of 2) whose (false))", "0"},
    {"size of intersection of ((set of 1; set of 2) whose (false))", "0"},
    {"elements of intersection of set of (1; 2)", "1; 2"},
    {"elements of union of (set of (1; 2); set of (5); set of (2; 3))", "1; 2; 3; 5"},
    {"elements of intersection of (set of (1; 2; 3); set of (2; 3; 4); set of (3; 2))", "2; 3"},
    {"elements of intersection of (set of \"a\"; set of (\"a\"; \"b\"))", "a"},
    // Every element of a set is in it, whatever its bytes.
    {"set of (character 200) contains element of set of (character 200)", "True"},
    {"set of \"e\xCC\x81\" contains element of set of \"e\xCC\x81\"", "True"},
    {"element of set of \"e\xCC\x81\" = \"e\xCC\x81\"", "True"},
    {"set of (1; 2) < set of (3)", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Sets, SetAnswers, testing::ValuesIn(sets));

// The type of the elements decides the type of the set, while its size is an integer even for
// strings.
TEST(SetTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("set of (1; 2)"), "integer set");
    EXPECT_EQ(RelevanceType("set of \"a\""), "string set");
    EXPECT_EQ(RelevanceType("elements of set of \"a\""), "string");
    EXPECT_EQ(RelevanceType("size of set of \"a\""), "integer");
}

#undef NO_INTEGERS

} // namespace
