// The concatenation aggregates against their target character sets, end to end: the local and
// content exchange ("zqv") sets leave out the values they cannot represent and refuse a
// delimiter they cannot represent, and the plain concatenation follows the running action,
// which the test contexts here play.
#include "foundation/charset/ProcessEncodings.h"
#include "foundation/exceptions/DebuggableException.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

const std::string e = "\xC3\xA9";

// The local set is US-ASCII (the "C" locale's) and the content exchange set ISO-8859-1, which
// has "é" but not "€", for the duration of a test.
class ConcatenationTargets : public testing::Test {
protected:
    void SetUp() override {
        savedLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
        InitializeEncoding("ISO-8859-1", false);
        ASSERT_FALSE(GetLocalEncoding() == GetUTF8Encoding());
        ASSERT_FALSE(GetZQVNamedTextEncoding() == GetUTF8Encoding());
    }
    void TearDown() override {
        // The labels a process starts with.
        InitializeEncoding("US-ASCII", false);
        std::setlocale(LC_ALL, savedLocale.c_str());
    }

private:
    std::string savedLocale;
};

// A context that plays the running action.
class ActionContext : public InspectorContext, public InspectorActionContext {
public:
    ActionContext(bool active, std::uint8_t localEncoding)
        : active(active), localEncoding(localEncoding) {}
    bool GetCurrentActionData(InspectorActionData& data) const override {
        data.localEncoding = active ? localEncoding : 0;
        return active;
    }

private:
    bool active;
    std::uint8_t localEncoding;
};

// An action context that cannot name its action.
class ContextWithoutQuery : public InspectorContext, public InspectorActionContext {};

class ActionQueryFailed : public DebuggableException {};

// An action context whose query fails.
class FailingContext : public InspectorContext, public InspectorActionContext {
public:
    bool GetCurrentActionData(InspectorActionData&) const override { throw ActionQueryFailed(); }
};

struct Case {
    std::string text;
    std::string answer;
};

TEST_F(ConcatenationTargets, LocalAndZQVLeaveOutWhatTheirSetLacks) {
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
    const ActionContext writingFile(true, 1);
    const ActionContext otherCommand(true, 0);
    const ActionContext noAction(false, 1);
    const ContextWithoutQuery withoutQuery;
    const InspectorContext plain;
    const std::string joined = "concatenation of (\"a\"; \"\xC3\xA9\"; \"b\")";

    EXPECT_EQ(RelevanceAnswer(joined, &writingFile), "ab");
    for (const InspectorContext* context : {static_cast<const InspectorContext*>(nullptr), &plain,
                                            static_cast<const InspectorContext*>(&otherCommand),
                                            static_cast<const InspectorContext*>(&noAction),
                                            static_cast<const InspectorContext*>(&withoutQuery)}) {
        EXPECT_EQ(RelevanceAnswer(joined, context), "a" + e + "b");
    }
}

TEST_F(ConcatenationTargets, AFailingActionQueryIsNotHidden) {
    const FailingContext failing;
    const std::string answer = RelevanceAnswer("concatenation of (\"a\"; \"b\")", &failing);
    EXPECT_NE(answer.find("ActionQueryFailed"), std::string::npos) << answer;
}

} // namespace
