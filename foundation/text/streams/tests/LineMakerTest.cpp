// The line splitter: runs of text and line breaks with their stream positions, whatever the
// pieces the bytes arrive in.
#include "foundation/text/streams/LineMaker.h"

#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

namespace {

// Feeds `input` to a fresh LineMaker as one stream cut at the given offsets.
Events Split(const std::string& input, const std::vector<std::size_t>& cuts) {
    RecordingLineReceiver lines;
    LineMaker maker(lines);
    maker.Start();
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        maker.Receive(ConstData(std::string_view(input).substr(from, cut - from)));
        from = cut;
    }
    maker.Receive(ConstData(std::string_view(input).substr(from)));
    maker.ReceiveEnd();
    return lines.events;
}

// The same events with adjacent text runs joined: a cut inside a line splits its text, and
// nothing else may change.
Events JoinTextRuns(const Events& events) {
    Events joined;
    for (const std::string& event : events) {
        if (event.starts_with("T:") && !joined.empty() && joined.back().starts_with("T:"))
            joined.back() += event.substr(2);
        else
            joined.push_back(event);
    }
    return joined;
}

} // namespace

TEST(LineMaker, CrLfInOnePieceIsOneTwoByteBreak) {
    EXPECT_EQ(Split("a\r\nb", {}), (Events{"Start(0)", "T:a", "Break(1,3)", "T:b", "End(4)"}));
}

TEST(LineMaker, CrLfSplitAfterTheCrIsStillOneBreak) {
    EXPECT_EQ(Split("a\r\nb", {2}), (Events{"Start(0)", "T:a", "Break(1,3)", "T:b", "End(4)"}));
}

struct LineCase {
    const char* name;
    std::string input;
    Events expected;

    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class LineMakerSplits : public testing::TestWithParam<LineCase> {};

// Every cut of the input in two, and the input fed one byte at a time, give the same lines
// and breaks as the whole input in one piece.
TEST_P(LineMakerSplits, SameLinesAtEveryCut) {
    const LineCase& c = GetParam();
    ASSERT_EQ(Split(c.input, {}), c.expected);
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
        EXPECT_EQ(JoinTextRuns(Split(c.input, {cut})), c.expected) << "cut at " << cut;
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(JoinTextRuns(Split(c.input, everyByte)), c.expected) << "byte by byte";
}

// No text run is empty or holds a line-break byte, however the input is cut.
TEST_P(LineMakerSplits, TextRunsAreNeverEmptyNorHoldBreaks) {
    const LineCase& c = GetParam();
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
        everyByte.push_back(cut);
    for (const std::string& event : Split(c.input, everyByte)) {
        if (!event.starts_with("T:")) continue;
        EXPECT_GT(event.size(), 2u);
        EXPECT_EQ(event.find_first_of("\r\n"), std::string::npos) << event;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LineMakerSplits,
    testing::Values(
        LineCase{"CrLf", "a\r\nb", {"Start(0)", "T:a", "Break(1,3)", "T:b", "End(4)"}},
        LineCase{"Cr", "a\rb", {"Start(0)", "T:a", "Break(1,2)", "T:b", "End(3)"}},
        LineCase{"Lf", "a\nb", {"Start(0)", "T:a", "Break(1,2)", "T:b", "End(3)"}},
        LineCase{"CrCr", "\r\r", {"Start(0)", "Break(0,1)", "Break(1,2)", "End(2)"}},
        LineCase{"LfCr", "\n\r", {"Start(0)", "Break(0,1)", "Break(1,2)", "End(2)"}},
        LineCase{"LfCrLf", "\n\r\n", {"Start(0)", "Break(0,1)", "Break(1,3)", "End(3)"}},
        LineCase{
            "LfLf", "x\n\ny", {"Start(0)", "T:x", "Break(1,2)", "Break(2,3)", "T:y", "End(4)"}},
        LineCase{"CrCrLf",
                 "ab\r\r\ncd",
                 {"Start(0)", "T:ab", "Break(2,3)", "Break(3,5)", "T:cd", "End(7)"}},
        LineCase{"TrailingCr", "a\r", {"Start(0)", "T:a", "Break(1,2)", "End(2)"}},
        LineCase{"TrailingCrLf", "line\r\n", {"Start(0)", "T:line", "Break(4,6)", "End(6)"}},
        LineCase{"NoBreak", "plain text", {"Start(0)", "T:plain text", "End(10)"}},
        LineCase{"Empty", "", {"Start(0)", "End(0)"}},
        LineCase{"OtherControlBytes",
                 std::string("\t\0\x0B\x0C\x85", 5),
                 {"Start(0)", "T:" + std::string("\t\0\x0B\x0C\x85", 5), "End(5)"}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LineMaker, LineInTwoPiecesReachesTheReceiverInTwoPieces) {
    EXPECT_EQ(Split("0123456789", {5}), (Events{"Start(0)", "T:01234", "T:56789", "End(10)"}));
}

TEST(LineMaker, EmptyPiecesChangeNothing) {
    EXPECT_EQ(Split("a\r\nb", {0, 0, 2, 2, 4}),
              (Events{"Start(0)", "T:a", "Break(1,3)", "T:b", "End(4)"}));
}

TEST(LineMaker, StartAtAPositionCountsOnFromThere) {
    RecordingLineReceiver lines;
    LineMaker maker(lines);
    maker.Start(100);
    maker.Receive(ConstData("x\n"));
    maker.ReceiveEnd();
    EXPECT_EQ(lines.events, (Events{"Start(100)", "T:x", "Break(101,102)", "End(102)"}));
}

// A second stream begins afresh: the first one's pending CR and position are forgotten.
TEST(LineMaker, StartForgetsThePendingBreakAndPosition) {
    RecordingLineReceiver lines;
    LineMaker maker(lines);
    maker.Start();
    maker.Receive(ConstData("abc\r"));
    maker.Start();
    maker.Receive(ConstData("\nz"));
    maker.ReceiveEnd();
    EXPECT_EQ(lines.events,
              (Events{"Start(0)", "T:abc", "Start(0)", "Break(0,1)", "T:z", "End(2)"}));
}

TEST(LineMaker, ReceiverSetAfterConstruction) {
    RecordingLineReceiver lines;
    LineMaker maker;
    maker.receiver = &lines;
    StartReceiveAndEnd(maker, ConstData("q\n"));
    EXPECT_EQ(lines.events, (Events{"Start(0)", "T:q", "Break(1,2)", "End(2)"}));
}

TEST(LineMaker, WithoutReceiverThrows) {
    LineMaker maker;
    EXPECT_THROW(maker.Start(), StreamTargetNotSet);
    EXPECT_THROW(maker.Receive(ConstData("x")), StreamTargetNotSet);
    EXPECT_THROW(maker.ReceiveEnd(), StreamTargetNotSet);
}

// Reading a reader line by line: breaks are found across the reader's 2048-byte reads.
TEST(LineMaker, ReadReaderSplitsAReaderIntoLines) {
    std::string content(2047, 'x');
    content += "\r\nend";
    ConstDataReader reader{ConstData(content)};
    RecordingLineReceiver lines;
    ReadReader(reader, lines);
    EXPECT_EQ(lines.events, (Events{"Start(0)", "T:" + std::string(2047, 'x'), "Break(2047,2049)",
                                    "T:end", "End(2052)"}));
}
