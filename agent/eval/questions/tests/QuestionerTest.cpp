// Questioner: which lines become questions, which are copied and which are dropped, and how
// continuation lines, long field names and split pieces are handled.
#include "agent/eval/questions/Questioner.h"

#include "agent/eval/questions/tests/LineRecorder.h"

#include <gtest/gtest.h>

namespace {

// The asker's side, marked so that the output shows where each question began and ended. Like
// the real asker it takes no notice of line breaks.
class AskerRecorder : public LineRecorder {
public:
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void Start(std::uint64_t) override {
        ++starts;
        text += "<ask>";
    }
    void ReceiveEnd(std::uint64_t) override {
        ++ends;
        text += "</ask>";
    }
};

struct Pass {
    LineRecorder out;
    AskerRecorder asker;
    Questioner questioner;

    explicit Pass(std::string_view input) {
        LineReceiver& in = questioner(out, asker);
        in.Start(0);
        FeedLines(in, input);
        in.ReceiveEnd(0);
    }
};

struct Case {
    const char* name;
    const char* input;
    const char* output;
    const char* asked;
};

class QuestionerCases : public ::testing::TestWithParam<Case> {};

TEST_P(QuestionerCases, SplitsCopiesAndDrops) {
    const Case& c = GetParam();
    Pass pass(c.input);
    EXPECT_EQ(pass.out.text, c.output);
    EXPECT_EQ(pass.asker.text, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, QuestionerCases,
    ::testing::Values(
        Case{"Question", "Q: true\n", "Q: ", "<ask>true</ask>"},
        Case{"QuestionWithoutBlank", "q:1+1\n", "Q: ", "<ask>1+1</ask>"},
        Case{"RelevanceHeader", "X-RELEVANT-WHEN: true\n", "Q: ", "<ask>true</ask>"},
        Case{"RelevanceHeaderMixedCase", "x-Relevant-When:\tfalse\n", "Q: ", "<ask>false</ask>"},
        Case{"OldAnswersDropped", "Q: 1\nA: 1\n  more\nT: 5\nI: integer\nE: bad\n\nQ: 2\n",
             "Q: Q: ", "<ask>1</ask><ask>2</ask>"},
        Case{"ContinuationJoinsWithOneSpace", "Q: 1 +\n  2\n", "Q: ", "<ask>1 + 2</ask>"},
        Case{"EmptyLinesInsideAQuestion", "Q: 1\n\n\n\tand 2\nSubject: x\n", "Q: Subject:x\n",
             "<ask>1 and 2</ask>"},
        Case{"OrdinaryFieldLosesBlanks", "Subject:   hello\n    world\n", "Subject:hello\n world\n",
             ""},
        Case{"LineWithoutColon", "just text\n", "just text\n", ""},
        Case{"NameOfFortyBytes", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: v\n",
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:v\n", ""},
        Case{"NameOfFortyOneBytesCopied", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: v\n",
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: v\n", ""},
        Case{"LongLineWithoutColonCopied",
             "a line without any colon that is longer than forty bytes\n",
             "a line without any colon that is longer than forty bytes\n", ""},
        Case{"FirstLineStartingWithBlank", " q: 1\n", " q:1\n", ""},
        Case{"QuestionAtEndWithoutLineBreak", "Q: last", "Q: ", "<ask>last</ask>"},
        Case{"EmptyLineAfterOldAnswerDropped", "A: old\n\nSubject: s\n\nQ: x\n",
             "Subject:s\n\nQ: ", "<ask>x</ask>"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(QuestionerTest, FieldNameSplitOverTwoPiecesIsRecognised) {
    LineRecorder out;
    AskerRecorder asker;
    Questioner questioner;
    LineReceiver& in = questioner(out, asker);
    in.Start(0);
    in.Receive(Bytes("x-relev"));
    in.Receive(Bytes("ant-when"));
    in.Receive(Bytes(": exists"));
    in.Receive(Bytes(" file"));
    in.ReceiveLineBreak({0, 1});
    in.ReceiveEnd(0);
    EXPECT_EQ(out.text, "Q: ");
    EXPECT_EQ(asker.text, "<ask>exists file</ask>");
}

TEST(QuestionerTest, EndWithoutOpenQuestionEndsTheOutput) {
    Pass pass("Subject: s\n");
    EXPECT_EQ(pass.out.ends, 1);
    EXPECT_EQ(pass.asker.ends, 0);
    EXPECT_EQ(pass.out.starts, 0); // the owner starts the output
}

TEST(QuestionerTest, RestartDropsTheOpenQuestion) {
    LineRecorder out;
    AskerRecorder asker;
    Questioner questioner;
    LineReceiver& in = questioner(out, asker);
    in.Start(0);
    FeedLines(in, "Q: unfinished\n");
    in.Start(0);
    FeedLines(in, "Q: next\n");
    in.ReceiveEnd(0);
    EXPECT_EQ(asker.text, "<ask>unfinished<ask>next</ask>");
}

TEST(QuestionerTest, OutputOfOneRunFedBackAsksAgain) {
    Pass first("Q: a\nA: 1\nT: 3\n\nQ: b\nE: failed\n\n");
    EXPECT_EQ(first.asker.text, "<ask>a</ask><ask>b</ask>");
    EXPECT_EQ(first.out.text, "Q: Q: ");
}

} // namespace
