#include "files/analysis/AnswerReceiver.h"

#include "foundation/text/streams/LineMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects what passes: text as is, each line break as "|".
class CollectingLines : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += "|"; }
    void ReceiveEnd(std::uint64_t) override {}
    std::string text;
};

struct Reading {
    std::string passed;
    bool ended = false;
    std::uint64_t lastSeek = 0;
};

// Feeds `file` from `start` in pieces of `piece` bytes through a line maker into the filter.
Reading Read(const std::string& file, std::uint64_t id, std::size_t piece = 1000,
             std::uint64_t start = 0) {
    CollectingLines lines;
    AnswerReceiver filter(lines, id);
    LineMaker maker(filter);
    maker.Start(start);
    Reading reading;
    try {
        for (std::size_t at = start; at < file.size(); at += piece)
            maker.Receive(ConstData(std::string_view(file).substr(at, piece)));
        maker.ReceiveEnd();
    } catch (const NoMoreAnswers&) {
        reading.ended = true;
    }
    reading.passed = lines.text;
    reading.lastSeek = filter.GetLastSeek();
    return reading;
}

TEST(AnswerReceiverTest, PassesTheLinesOfOneNumberAndStopsAtALargerOne) {
    const std::string file = "11: a\r\n12: b\r\n12e: c\r\n13: d\r\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        const Reading reading = Read(file, 12, piece);
        EXPECT_EQ(reading.passed, "12: b|12e: c|") << piece;
        EXPECT_TRUE(reading.ended) << piece;
        EXPECT_EQ(reading.lastSeek, file.find("13:")) << piece;
    }
    // The next reading starts where this one ended.
    const Reading next = Read(file, 13, 1000, file.find("13:"));
    EXPECT_EQ(next.passed, "13: d|");
    EXPECT_FALSE(next.ended);
}

TEST(AnswerReceiverTest, NumbersThatGoOnOrReadAsLargerEndTheReading) {
    struct Case {
        std::string file;
        std::string passed;
        bool ended;
    };
    const Case cases[] = {
        {"123: x\r\n", "", true},
        {"012: x\r\n", "", true},
        {"abc: x\r\n12: y\r\n", "12: y|", false},
        {"12 without a colon in its head at all, long enough to pass forty bytes\r\n", "", false},
        {"99999999999999999999999: overflow\r\n12: y\r\n", "12: y|", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        const Reading reading = Read(c.file, 12);
        EXPECT_EQ(reading.passed, c.passed) << c.file;
        EXPECT_EQ(reading.ended, c.ended) << c.file;
    }
}

} // namespace
