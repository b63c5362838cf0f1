// The concatenation aggregates against their target character sets, end to end: the local and
// content exchange ("zqv") sets leave out the values they cannot represent and refuse a
// delimiter they cannot represent, and the plain concatenation follows the running action,
// which test contexts play.
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/strings/tests/ConcatenationTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One character as its two UTF-8 bytes. Joining it with + also ends the hex escape: written inside
// one literal, a following b would be read as another hex digit of \xA9.
const std::string e = "\xC3\xA9";

struct Case {
    std::string text;
    std::string answer;
};

TEST_F(ConcatenationTargets, LocalAndZQVLeaveOutWhatTheirSetLacks) {
    // The two non-ASCII characters tell the sets apart: the local set lacks \xC3\xA9, the zqv set
    // keeps it but lacks \xE2\x82\xAC, and the plain phrase without a context keeps both.
    // Comparing with "" turns an empty result into a visible True.
    const Case cases[] = {
        {"local encoding concatenation of (\"a\"; \"\xC3\xA9\"; \"b\")", "ab"},
        {"local encoding concatenations of characters of \"x\xC3\xA9y\"", "xy"},
        {"local encoding concatenation of characters of \"\" = \"\"", "True"},
        {"zqv encoding concatenation of (\"a\"; \"\xC3\xA9\"; \"\xE2\x82\xAC\"; \"b\")",
         "a" + e + "b"},
        {"concatenation of (\"a\"; \"\xC3\xA9\"; \"\xE2\x82\xAC\")", "a" + e + "\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
}

TEST_F(ConcatenationTargets, AnUnrepresentableDelimiterFailsAsSoonAsThereIsAValue) {
    // A value left out takes its delimiter with it, so the first row gives a-b and not a--b. The
    // delimiter is judged when a value arrives, not when two are joined: the single "a" already
    // fails, while no values at all give "" even with an unrepresentable delimiter.
    const Case cases[] = {
        {"local encoding concatenation \"-\" of (\"a\"; \"\xC3\xA9\"; \"b\")", "a-b"},
        // the first value is never left out
        {"local encoding concatenation \"-\" of (\"\xC3\xA9\"; \"a\")", e + "-a"},
        {"local encoding concatenation \"\xC3\xA9\" of (\"a\"; \"b\")",
         "evaluate: DelimiterUnrepresentable"},
        {"local encoding concatenation \"\xC3\xA9\" of characters of \"\" = \"\"", "True"},
        {"zqv encoding concatenation \"\xC3\xA9\" of (\"a\"; \"\xE2\x82\xAC\"; \"b\")",
         "a" + e + "b"},
        {"zqv encoding concatenation \"\xE2\x82\xAC\" of (\"a\"; \"b\")",
         "evaluate: DelimiterUnrepresentable"},
        {"zqv encoding concatenations \"\xE2\x82\xAC\" of \"a\"",
         "evaluate: DelimiterUnrepresentable"},
        {"zqv encoding concatenation \"\xE2\x82\xAC\" of characters of \"\" = \"\"", "True"},
        {"concatenation \"\xE2\x82\xAC\" of (\"a\"; \"b\")", "a\xE2\x82\xAC"
                                                             "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
}

TEST_F(ConcatenationTargets, PlainConcatenationFollowsTheRunningAction) {
    const RunningActions actions;
    // The middle value is the probe: its presence in the answer shows which character set was
    // applied.
    const std::string joined = "concatenation of (\"a\"; \"\xC3\xA9\"; \"b\")";

    EXPECT_EQ(RelevanceAnswer(joined, &actions.writingFile), "ab");
    // Each of these contexts must keep the character, so only writing a file narrows the set here.
    for (const InspectorContext* context : actions.NotWritingAFile())
        EXPECT_EQ(RelevanceAnswer(joined, context), "a" + e + "b");
}

TEST_F(ConcatenationTargets, AFailingActionQueryIsNotHidden) {
    const FailingContext failing;
    // The answer is searched for the error's name, so the text around that name is left open.
    const std::string answer = RelevanceAnswer("concatenation of (\"a\"; \"b\")", &failing);
    EXPECT_NE(answer.find("ActionQueryFailed"), std::string::npos) << answer;
}

} // namespace
