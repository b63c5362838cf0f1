// QuestionAsker: the result lines written for real relevance questions: answers, errors, time,
// type and the empty line, with the switches on and off, and the local-encoding conversion.
#include "agent/eval/questions/QuestionAsker.h"

#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/Questioner.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "agent/eval/questions/tests/EncodingScope.h"
#include "agent/eval/questions/tests/LineRecorder.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

struct Switches {
    bool showErrors = true;
    bool timing = false;
    bool evaluate = true;
    bool showTypes = false;
    bool encodeHighBytes = false;
};

// Asks one question, given as pieces of text, and returns the output.
std::string Ask(const std::vector<std::string>& pieces, Switches s = {}) {
    LineRecorder out;
    ovkGuardReceiver guard(nullptr, true);
    ExpressionMessageMaker messages;
    QuestionAsker asker(s.encodeHighBytes);
    LineReceiver& in = asker(out, guard, messages, s.showErrors, s.timing, s.evaluate, s.showTypes);
    in.Start(0);
    for (const std::string& piece : pieces)
        in.Receive(ConstData(piece));
    in.ReceiveEnd(0);
    return out.text;
}

std::string Ask(const std::string& question, Switches s = {}) {
    return Ask(std::vector<std::string>{question}, s);
}

struct Case {
    const char* name;
    const char* question;
    Switches switches;
    const char* output;
};

class AskerCases : public ::testing::TestWithParam<Case> {};

TEST_P(AskerCases, WritesResultLines) {
    const Case& c = GetParam();
    EXPECT_EQ(Ask(c.question, c.switches), c.output);
}

Switches Types() {
    Switches s;
    s.showTypes = true;
    return s;
}
Switches Quiet() {
    Switches s;
    s.showErrors = false;
    return s;
}
Switches NoEvaluation() {
    Switches s;
    s.evaluate = false;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Questions, AskerCases,
    ::testing::Values(
        Case{"OneValue", "1 + 1", {}, "1 + 1\nA: 2\n\n"},
        Case{"ThreeValuesAndType", "(1;2;3)", Types(), "(1;2;3)\nA: 1\nA: 2\nA: 3\nI: integer\n\n"},
        Case{"TypeBeforeCoercion", "1 < 2", Types(), "1 < 2\nA: True\nI: boolean\n\n"},
        Case{"ParseFailure", "(1", {}, "(1\nE: This expression could not be parsed.\n\n"},
        // Found when the expression is closed: the empty line is written even when quiet.
        Case{"ParseFailureQuiet", "(1", Quiet(), "(1\n\n"},
        // Found while the text arrives: the receiver is unusable, and quiet means nothing more.
        Case{"ReceiveFailure",
             "1 $ 2",
             {},
             "1 $ 2\nE: This expression contained a character which is not allowed.\n\n"},
        Case{"ReceiveFailureQuiet", "1 $ 2", Quiet(), "1 $ 2\n"},
        Case{"EvaluationFailure",
             "error \"broken\"",
             {},
             "error \"broken\"\nE: User-defined error: broken\n\n"},
        Case{"EvaluationFailureQuiet", "error \"broken\"", Quiet(), "error \"broken\"\n\n"},
        Case{"PercentEscapedInAnswer", "\"50%25\"", {}, "\"50%25\"\nA: 50%25\n\n"},
        Case{"PercentEscapedInMessage",
             "\"50%\"",
             {},
             "\"50%\"\nE: A string constant had an improper %25-sequence.\n\n"},
        Case{"NotEvaluated", "1 + 1", NoEvaluation(), "1 + 1\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(QuestionAskerTest, NoValuesStillWritesTimeTypeAndEmptyLine) {
    Switches s;
    s.timing = true;
    s.showTypes = true;
    const std::string out = Ask("(1;2) whose (it > 5)", s);
    EXPECT_TRUE(std::regex_match(out, std::regex("\\(1;2\\) whose \\(it > 5\\)\nT: [0-9]+\nI: "
                                                 "integer\n\n")))
        << out;
}

TEST(QuestionAskerTest, FailureAtTheSecondValueKeepsTheFirstAnswer) {
    Switches s;
    s.timing = true;
    s.showTypes = true;
    const std::string out = Ask("(1; error \"late\"; 3)", s);
    EXPECT_TRUE(std::regex_match(out, std::regex(".*\nA: 1\nE: User-defined error: late\nT: "
                                                 "[0-9]+\nI: integer\n\n")))
        << out;
}

TEST(QuestionAskerTest, TextIsEchoedAsItArrivesAndMaySplitAnywhere) {
    EXPECT_EQ(Ask(std::vector<std::string>{"1 +", " 2"}), "1 + 2\nA: 3\n\n");
}

TEST(QuestionAskerTest, EchoOffWritesOnlyResults) {
    LineRecorder out;
    ovkGuardReceiver guard(nullptr, true);
    ExpressionMessageMaker messages;
    QuestionAsker asker(false);
    asker(out, guard, messages, true, false, true, false);
    asker.SetEcho(false);
    asker.Start(0);
    asker.Receive(ConstData("2 * 3"));
    asker.ReceiveEnd(0);
    EXPECT_EQ(out.text, "A: 6\n\n");
}

TEST(QuestionAskerTest, HighBytesAreEscapedOnlyWhenAsked) {
    EncodingScope scope("C.UTF-8", "UTF-8");
    Switches escaping;
    escaping.encodeHighBytes = true;
    EXPECT_EQ(Ask("\"caf\xC3\xA9\"", escaping), "\"caf\xC3\xA9\"\nA: caf%c3%a9\n\n");
    EXPECT_EQ(Ask("\"caf\xC3\xA9\""), "\"caf\xC3\xA9\"\nA: caf\xC3\xA9\n\n");
}

TEST(QuestionAskerTest, ValueOutsideTheLocalEncodingIsATranscodingFailure) {
    EncodingScope scope("C", "UTF-8");
    EXPECT_EQ(Ask("(\"a\"; \"caf\xC3\xA9\"; \"b\")"),
              "(\"a\"; \"caf\xC3\xA9\"; \"b\")\nA: a\nE: Transcoding Failure of result\nA: b\n\n");
}

// The bytes the "answer bytes" property of the next test yields.
std::string gAnswerBytes;

inspector_string AnswerBytes() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(gAnswerBytes.data());
    return InspectorStringOver(MakeUString(UStringRef<UTF8>(bytes, bytes + gAnswerBytes.size())));
}

struct LocalAnswerCase {
    const char* locale;
    const char* bytes;
    const char* answer;
};

// In a UTF-8 locale an answer is written as its bytes, an invalid sequence included, as the
// conversion into the local set would copy them; in the C locale only ASCII gets through.
const LocalAnswerCase cLocalAnswers[] = {
    {"C.UTF-8", "plain", "A: plain\n"},
    {"C.UTF-8", "caf\xC3\xA9", "A: caf\xC3\xA9\n"},
    {"C.UTF-8", "caf\xE9", "A: caf\xE9\n"},
    {"C.UTF-8", "\xC3(", "A: \xC3(\n"},
    {"C.UTF-8", "a\tb%", "A: a%09b%25\n"},
    {"C", "plain", "A: plain\n"},
    {"C", "caf\xC3\xA9", "E: Transcoding Failure of result\n"},
    {"C", "caf\xE9", "E: Transcoding Failure of result\n"},
    {"C", "a\tb%", "A: a%09b%25\n"},
};

TEST(QuestionAskerTest, AnswersAreWrittenInTheLocalSetOrFailAsTheConversionDoes) {
    const Prop answer("answer bytes", "answer bytess", &AnswerBytes);
    for (const LocalAnswerCase& c : cLocalAnswers) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.bytes);
        EncodingScope scope(c.locale, "UTF-8");
        gAnswerBytes = c.bytes;
        EXPECT_EQ(Ask("answer bytes"), std::string("answer bytes\n") + c.answer + "\n");
    }
}

class CountingVisitor : public ResettableExpressionVisitor {
public:
    void Reset() override { ++resets; }
    void Visit(const Expression&) override { ++visits; }
    int resets = 0;
    int visits = 0;
};

TEST(QuestionAskerTest, VisitorIsResetPerPieceAndWalksOnlyGoodExpressions) {
    LineRecorder out;
    ovkGuardReceiver guard(nullptr, true);
    ExpressionMessageMaker messages;
    QuestionAsker asker(false);
    CountingVisitor visitor;
    asker(out, guard, messages, true, false, true, false);
    asker.SetVisitor(&visitor);
    asker.Start(0);
    asker.Receive(ConstData("1 +"));
    asker.Receive(ConstData(" 1"));
    asker.ReceiveEnd(0);
    EXPECT_EQ(visitor.resets, 2);
    EXPECT_GE(visitor.visits, 1);

    const int visits = visitor.visits;
    asker.Start(0);
    asker.Receive(ConstData("(1"));
    asker.ReceiveEnd(0);
    EXPECT_EQ(visitor.visits, visits);
    EXPECT_TRUE(asker.Failed());
}

// The questioner and the asker together, as the query tools chain them: old answers replaced.
TEST(QuestionAskerTest, QuestionTextRoundTripReplacesOldAnswers) {
    LineRecorder out;
    ovkGuardReceiver guard(nullptr, true);
    ExpressionMessageMaker messages;
    QuestionAsker asker(false);
    Questioner questioner;
    LineReceiver& in = questioner(out, asker(out, guard, messages, true, false, true, true));
    in.Start(0);
    FeedLines(in, "Subject: sums\nQ: 1 +\n  2\nA: 7\nI: string\n\nQ: (1\n");
    in.ReceiveEnd(0);
    const std::string first = out.text;
    EXPECT_EQ(first, "Subject:sums\nQ: 1 + 2\nA: 3\nI: integer\n\nQ: (1\n"
                     "E: This expression could not be parsed.\n\n");

    out.text.clear();
    in.Start(0);
    FeedLines(in, first);
    in.ReceiveEnd(0);
    EXPECT_EQ(out.text, first);
}

// A property that only this test registers: it finds its state impossible.
inspector_string ImpossibleState() {
    throw InspectorInternalError("c/bit_set", 35);
}

TEST(QuestionAskerTest, AnInspectorInternalErrorShowsExactlyItsMessage) {
    const Prop impossible("impossible state", "impossible states", &ImpossibleState);
    EXPECT_EQ(Ask("impossible state"),
              "impossible state\nE: Inspector internal error (file: c/bit_set line: 35)\n\n");
    EXPECT_EQ(Ask("(\"first\"; impossible state)"),
              "(\"first\"; impossible state)\nA: first\n"
              "E: Inspector internal error (file: c/bit_set line: 35)\n\n");
}

} // namespace
