// Whole messages: header fields, the empty line that ends the header, the body lines, and the
// positions reported for each, whatever pieces the input arrives in.
#include "foundation/text/messages/MessageMaker.h"

#include "foundation/text/messages/tests/MessageRecorder.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <algorithm>

using Events = std::vector<std::string>;

namespace {

// Parses `input` as one message, cut into pieces at the given offsets.
MessageRecorder Parse(const std::string& input, const std::vector<std::size_t>& cuts = {}) {
    MessageRecorder recorder;
    MessageMaker message(recorder);
    LineMaker lines(message);
    lines.Start();
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        lines.Receive(ConstData(std::string_view(input).substr(from, cut - from)));
        from = cut;
    }
    lines.Receive(ConstData(std::string_view(input).substr(from)));
    lines.ReceiveEnd();
    return recorder;
}

std::vector<std::size_t> EveryByte(const std::string& input) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 1; cut < input.size(); ++cut)
        cuts.push_back(cut);
    return cuts;
}

} // namespace

TEST(MessageMaker, FoldedValueReadsAsOneLineAndTrailingSpaceStays) {
    const MessageRecorder message = Parse("Subject: a\n  b\nX-Name:b c \n");
    EXPECT_EQ(message.Fields(), (Events{"subject=a b", "x-name=b c "}));
}

TEST(MessageMaker, FullEventSequenceOfHeaderAndBody) {
    EXPECT_EQ(Parse("A: 1\nB: 2\n\nline\n").events,
              (Events{"Start(0)", "Field(0,a)", "ValueStart", "V:1", "ValueEnd", "EndField(4)",
                      "Field(5,b)", "ValueStart", "V:2", "ValueEnd", "EndField(9)", "Body(11)",
                      "B:Start(11)", "B:T:line", "B:Break(15,16)", "B:End(16)", "End(16)"}));
}

TEST(MessageMaker, InputWithoutEmptyLineIsAllHeaderWithEmptyBodyAtTheEnd) {
    EXPECT_EQ(Parse("A: 1\nB: 2").events,
              (Events{"Start(0)", "Field(0,a)", "ValueStart", "V:1", "ValueEnd", "EndField(4)",
                      "Field(5,b)", "ValueStart", "V:2", "ValueEnd", "EndField(9)", "Body(9)",
                      "B:Start(9)", "B:End(9)", "End(9)"}));
}

TEST(MessageMaker, HeaderEndingWithLineBreakEndsTheFieldBeforeTheBreak) {
    const Events events = Parse("A: 1\r\nB: 2\r\n").events;
    EXPECT_NE(std::find(events.begin(), events.end(), "EndField(4)"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "EndField(10)"), events.end());
    EXPECT_EQ(events.back(), "End(12)");
}

TEST(MessageMaker, SecondEmptyLineIsTheBodysFirstLine) {
    const MessageRecorder message = Parse("A: 1\n\n\nbody");
    EXPECT_EQ(message.Fields(), (Events{"a=1"}));
    EXPECT_EQ(message.Body(), "\nbody");
    EXPECT_EQ(message.events[6], "Body(6)");
    EXPECT_EQ(message.events[8], "B:Break(6,7)");
}

TEST(MessageMaker, EmptyInputIsAnEmptyMessage) {
    EXPECT_EQ(Parse("").events,
              (Events{"Start(0)", "Body(0)", "B:Start(0)", "B:End(0)", "End(0)"}));
}

TEST(MessageMaker, LeadingEmptyLineStartsTheBodyAtOnce) {
    const MessageRecorder message = Parse("\r\nA: 1\n");
    EXPECT_TRUE(message.Fields().empty());
    EXPECT_EQ(message.Body(), "A: 1\n");
    EXPECT_EQ(message.events[1], "Body(2)");
}

TEST(MessageMaker, BodyLinesThatLookLikeFieldsStayBodyText) {
    const MessageRecorder message = Parse("A: 1\n\nB: 2\n  folded\n");
    EXPECT_EQ(message.Fields(), (Events{"a=1"}));
    EXPECT_EQ(message.Body(), "B: 2\n  folded\n");
}

struct MessageCase {
    const char* name;
    std::string input;

    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class MessageMakerCuts : public testing::TestWithParam<MessageCase> {};

// The events are the same whether the input arrives whole, cut once anywhere, or byte by byte.
TEST_P(MessageMakerCuts, SameEventsAtEveryCut) {
    const std::string& input = GetParam().input;
    const Events whole = Parse(input).events;
    for (std::size_t cut = 0; cut <= input.size(); ++cut)
        EXPECT_EQ(Parse(input, {cut}).events, whole) << "cut at " << cut;
    EXPECT_EQ(Parse(input, EveryByte(input)).events, whole) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageMakerCuts,
    testing::Values(MessageCase{"folded", "Subject: a\r\n  b\r\nX-Name:b c \r\n\r\nbody\r\n"},
                    MessageCase{"noBody", "A: 1\nB:\t\t2"},
                    MessageCase{"crBreaks", "A: 1\rB: 2\r\rbody\rmore"},
                    MessageCase{"junk", "no colon\n :x\n\t\n:\nA:\n\n"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST(MessageMaker, ReusedMakerBeginsAfresh) {
    MessageRecorder first;
    MessageRecorder second;
    MessageMaker message;
    LineMaker lines(message(first));
    lines.Start();
    lines.Receive(ConstData("A: 1\nB: unfinished"));
    message(second);
    lines.Start();
    lines.Receive(ConstData("C: 3\n\nx"));
    lines.ReceiveEnd();
    EXPECT_EQ(second.events, Parse("C: 3\n\nx").events);
}

TEST(MessageMaker, ReadReaderParsesTheReadersContent) {
    const std::string input = "Content-Type: text/plain\n\nhello\n";
    ConstDataReader reader{ConstData(input)};
    MessageRecorder recorder;
    ReadReader(reader, recorder);
    EXPECT_EQ(recorder.events, Parse(input).events);
}

TEST(MessageMaker, WithoutReceiverThrowsStreamTargetNotSet) {
    MessageMaker message;
    EXPECT_THROW(message.Start(0), StreamTargetNotSet);
}
