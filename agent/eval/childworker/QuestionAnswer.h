// QuestionAnswer: the answer to one fast-query expression, a list of values each flagged as an
// error or a plain value. Value texts are stored percent-encoded (PercentEncodeAnswer).
#pragma once

#include <string>
#include <vector>

struct AnswerValue {
    bool isError = false;
    std::string text;

    friend bool operator==(const AnswerValue&, const AnswerValue&) = default;
};

struct QuestionAnswer {
    std::vector<AnswerValue> values;
};
