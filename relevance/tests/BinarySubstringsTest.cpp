// Relevance text over pieces of byte strings and positions in them, with the exact answers or
// failures a query shows. B is the byte string of the five bytes 61 62 63 64 65 ("abcde").
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

class BinarySubstringAnswers : public AnswerTable {};

TEST_P(BinarySubstringAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

#define B "binary_string \"6162636465\""

const Case pieces[] = {
    {"length of first 0 of " B, "0"},
    {"start of first 0 of " B, "0"},
    {"first 5 of " B, "abcde"},
    {"first 6 of " B, "evaluate: ArgumentDoesNotExist"},
    {"first (-1) of " B, "evaluate: ArgumentDoesNotExist"},
    {"last 2 of " B, "de"},
    {"start of last 2 of " B, "3"},
    {"end of last 2 of " B, "5"},
    {"start of last 0 of " B, "5"},
    {"byte 0 of " B, "a"},
    {"byte 4 of " B, "e"},
    {"byte 5 of " B, "evaluate: ArgumentDoesNotExist"},
    {"byte 0 of binary_string \"\"", "evaluate: ArgumentDoesNotExist"},
    {"binary_substring (1, 3) of " B, "bcd"},
    {"binary_substring (2, 3) of " B, "cde"},
    {"binary_substring (2, 4) of " B, "evaluate: ArgumentDoesNotExist"},
    {"binary_substring (5, 0) of " B " = binary_string \"\"", "True"},
    {"start of binary_substring (5, 0) of " B, "5"},
    {"binary_substring (-1, 1) of " B, "evaluate: ArgumentDoesNotExist"},
    {"binary_substring (1, -1) of " B, "evaluate: ArgumentDoesNotExist"},
    {"binary_substring (1, 9223372036854775807) of " B, "evaluate: ArgumentDoesNotExist"},
    {"preceding binary_string of binary_substring (1, 3) of " B, "a"},
    {"following binary_string of binary_substring (1, 3) of " B, "e"},
    {"length of following binary_string of following binary_string of binary_substring (1, 3) "
     "of " B,
     "0"},
    {"preceding binary_string of following binary_string of binary_substring (1, 3) of " B, "abcd"},
    {"length of preceding binary_string of first 2 of (last 3 of " B ")", "0"},
    {"following binary_string of first 2 of (last 3 of " B ")", "e"},
    {"first 2 of binary_string \"61ff\"", "evaluate: UnrepresentableBinaryStringU8"},
    {"first 2 of binary_string \"61ff\" = binary_string \"61ff\"", "True"},
    {"(first 2 of " B ") as binary_substring", "ab"},
    {"length of first 2 of " B, "2"},
};
INSTANTIATE_TEST_SUITE_P(Pieces, BinarySubstringAnswers, testing::ValuesIn(pieces));

const Case walks[] = {
    {"bytes of " B, "a; b; c; d; e"},
    {"starts of bytes of " B, "0; 1; 2; 3; 4"},
    {"bytes of binary_string \"\"", "<none>"},
    {"starts of binary_substrings (binary_string \"6161\") of binary_string \"61616161\"", "0; 2"},
    {"binary_substrings (binary_string \"\") of " B, "<none>"},
    {"binary_substrings (binary_string \"616263646566\") of " B, "<none>"},
    {"positions of " B, "0; 1; 2; 3; 4; 5"},
    {"positions of binary_string \"\"", "0"},
};
INSTANTIATE_TEST_SUITE_P(Walks, BinarySubstringAnswers, testing::ValuesIn(walks));

const Case positions[] = {
    {"following binary_string of position 5 of " B " = binary_string \"\"", "True"},
    {"preceding binary_string of position 5 of " B, "abcde"},
    {"position 6 of " B, "evaluate: ArgumentDoesNotExist"},
    {"start of binary_substring (1, 3) of " B, "1"},
    {"end of binary_substring (1, 3) of " B, "4"},
    {"preceding binary_string of start of binary_substring (1, 3) of " B, "a"},
    {"following binary_string of end of binary_substring (1, 3) of " B, "e"},
    {"position 2 of " B " + 1", "3"},
    {"position 2 of " B " < 3", "True"},
};
INSTANTIATE_TEST_SUITE_P(Positions, BinarySubstringAnswers, testing::ValuesIn(positions));

TEST(BinarySubstringTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("first 2 of " B), "binary_substring");
    EXPECT_EQ(RelevanceType("position 2 of " B), "binary position");
    EXPECT_EQ(RelevanceType("position 2 of " B " + 1"), "integer");
}

#undef B

} // namespace
