// The co-process's answer text and the encoding of answer values. The answer is UTF-8 text with
// CR LF line ends: an empty line, then "E: message" for an error or one "A: value" line per
// value of the result.
#pragma once

#include "agent/eval/childworker/QuestionAnswer.h"

#include <functional>
#include <string>
#include <string_view>

// Bytes 0x00-0x1F, '%' and 0x7F as "%xx" (lower-case hex); bytes 0x80-0xFF too when
// `encodeHighBytes`; every other byte unchanged.
std::string PercentEncodeAnswer(std::string_view text, bool encodeHighBytes);

// Appends one value (isError, PercentEncodeAnswer(text)) to `answer`.
void ElaborateAnswers(QuestionAnswer& answer, bool isError, std::string_view text,
                      bool encodeHighBytes);

// Appends the values of one answer text to `answer`; true when any appended value is an error (a
// line of one or two bytes, an "E" line, or a value longer than 1024 characters, which is cut to
// 1021 characters and "..."). `stopCheck`, when set, is called before each line and may throw to
// abandon the parse.
bool ParseOVKAnswer(std::string_view text, QuestionAnswer& answer, bool encodeHighBytes,
                    const std::function<void()>& stopCheck = {});
