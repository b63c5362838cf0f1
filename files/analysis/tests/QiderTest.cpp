// Question-id text: question lines reach the asker as id and expression, "q" lines without a
// colon reach the output, everything else is dropped.
#include "files/analysis/Qider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the text it receives, each line break written as "|".
struct TextOutput : LineReceiver {
    std::string text;
    void Start(std::uint64_t) override {}
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += "|"; }
    void ReceiveEnd(std::uint64_t) override {}
};

// Answers each question by writing "[id=expression]" into the output.
struct RecordingAsker : QuestionIdAsker {
    explicit RecordingAsker(LineReceiver& output) : output(output) {}
    LineReceiver& output;
    std::string id, question;
    bool open = false;
    void SetId(ConstData bytes) override {
        id.assign(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void Start(std::uint64_t) override {
        question.clear();
        open = true;
    }
    void Receive(ConstData bytes) override {
        question.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t) override {
        if (!open) return;
        open = false;
        output.Receive(ConstData("[" + id + "=" + question + "]"));
    }
};

// Feeds `pieces` (a "\n" piece is a line break) through a started QidReceiver.
std::string Feed(const std::vector<std::string>& pieces, bool start = true) {
    TextOutput output;
    RecordingAsker asker(output);
    QidReceiver receiver(output, asker);
    if (start) receiver.Start(0);
    std::uint64_t position = 0;
    for (const std::string& piece : pieces) {
        if (piece == "\n") {
            receiver.ReceiveLineBreak({position, position + 1});
            ++position;
        } else {
            receiver.Receive(ConstData(piece));
            position += piece.size();
        }
    }
    receiver.ReceiveEnd(position);
    return output.text;
}

TEST(Qider, LinesAreAskedCopiedOrDropped) {
    const std::string id40(40, 'i'), id41(41, 'i');
    struct Case {
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Case cases[] = {
        {{"q12: exists file \"a\"", "\n"}, "[12=exists file \"a\"]"},
        {{"Q:true", "\n"}, "[=true]"},
        {{"quality:good", "\n"}, "[uality=good]"},
        {{"q" + id40 + ":x", "\n"}, "[" + id40 + "=x]"},
        {{"q1: a", "\n", "q" + id41 + ":x", "\n"}, "[1=a]"},
        {{"q1: a", "\n", "b", "\n"}, "[1=a]"},
        {{"q no colon", "\n", "z other", "\n"}, "q no colon|"},
        {{"q1: a", "\n", "\n", "\n", "q2: b", "\n"}, "[1=a][2=b]"},
        {{"q1: last"}, "[1=last]"},
        {{"  q1: x", "\n"}, ""},
        {{"x", "q1: y", "\n"}, ""},
        {{"q", "1", "2:", " \t", " ", "ex", "pr", "\n"}, "[12=expr]"},
        {{"q1:   ", "\n", "q2:b", "\n"}, "[1=][2=b]"},
        {{"\n", "q1: a", "\n"}, "[1=a]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feed(c.pieces), c.expected) << c.pieces[0];
}

TEST(Qider, AnOverlongIdInPiecesDropsTheLine) {
    EXPECT_EQ(Feed({"q", std::string(30, 'a'), std::string(11, 'b'), ":x", "\n", "q2:y", "\n"}),
              "[2=y]");
    EXPECT_EQ(Feed({"q", std::string(30, 'a'), std::string(11, 'b'), "\n"}), "");
}

TEST(Qider, UnstartedReceiverCopiesTheHeaderUpToTheFirstEmptyLine) {
    EXPECT_EQ(Feed({"Subject: x", "\n", "q1: no", "\n", "\n", "q2: yes", "\n"}, false),
              "Subject: x|q1: no||[2=yes]");
}

TEST(Qider, BadBytesAndLongLinesAreHandledByTheirBytes) {
    const std::string nul("q\0\x01:\0x\xff", 7);
    EXPECT_EQ(Feed({nul, "\n"}), std::string("[\0\x01=\0x\xff]", 8));
    const std::string longLine = "q7: " + std::string(100 * 1024, 'v');
    EXPECT_EQ(Feed({longLine, "\n"}), "[7=" + std::string(100 * 1024, 'v') + "]");
    EXPECT_EQ(Feed({std::string(100 * 1024, 'q'), "\n"}), "");
}

} // namespace
