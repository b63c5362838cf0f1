// Base64 and percent coding from relevance text to the answer a query shows, under the C locale
// (ASCII local set) and C.UTF-8, with UTF-8 as the content exchange set.
#include "relevance/tests/PortableAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using portableanswers::LocaleAnswers;

class CodingAnswers : public LocaleAnswers {
protected:
    bool UTF8Locale() const { return std::string(GetParam()) != "C"; }
};

const std::string e = "\xC3\xA9";
const std::string replacement = "\xEF\xBF\xBD";

TEST_P(CodingAnswers, Base64ThroughTheLocalSet) {
    Expect({
        {R"(base64 encode "a")", "YQ=="},
        {R"(length of base64 encode "")", "0"},
        {R"(base64 decode "YWJj")", "abc"},
        {R"(length of base64 decode "Y")", "0"},
        {R"(base64 decode "YW%0aJj")", "abc"},
        {R"(base64 decode (base64 encode "a b%0a"))", "a b\n"},
        {"base64 encode \"" + e + "\"", UTF8Locale() ? "w6k=" : "Pw=="},
        {R"(base64 decode "w6k=")", UTF8Locale() ? e : replacement + replacement},
        {R"(base64 decode "6Q==")", replacement},
    });
}

TEST_P(CodingAnswers, PercentThroughTheExchangeSet) {
    Expect({
        {R"(percent encode "a b%25c")", "a b%25c"},
        {"percent encode \"" + e + "\"", "%c3%a9"},
        {R"(percent encode ("a b" as binary_string))", "a%20b"},
        {R"(percent decode "%2541%252f%252F")", "A//"},
        {R"(percent decode "%25%2541")", "%A"},
        {R"(percent decode "100%25")", "100%"},
        {R"(percent decode "a+b")", "a+b"},
        {"percent decode \"" + e + "%2541\"", e + "%41"},
        {R"(percent decode "%25ff")", "evaluate: CharacterSetResult"},
        {R"(percent decode "%25c3%25a9")", e},
    });
    UseExchangeSet("ISO-8859-1");
    Expect({
        {"percent encode \"" + e + "\"", "%e9"},
        {R"(percent decode "%25e9")", e},
    });
    UseExchangeSet("US-ASCII");
    Expect({
        {"percent encode \"" + e + "\"", "evaluate: CharacterSetResult"},
        {R"(percent encode "a")", "a"},
    });
}

INSTANTIATE_TEST_SUITE_P(Locales, CodingAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
