// Parameterised tables of end-to-end cases: relevance text and the exact answer that
// RelevanceAnswer renders for it. A table's fixture derives from AnswerTable and its one test
// calls ExpectTheAnswer.
#pragma once

#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <ostream>

struct AnswerCase {
    const char* text;
    const char* answer;
};

inline void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.text;
}

class AnswerTable : public testing::TestWithParam<AnswerCase> {
protected:
    // The row's text gives the row's answer.
    void ExpectTheAnswer() const {
        EXPECT_EQ(RelevanceAnswer(GetParam().text), GetParam().answer) << GetParam().text;
    }
};
