// Lines back to bytes: line text unchanged, every break replaced by the bound separator.
#include "foundation/text/streams/LineFlattener.h"

#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

namespace {

// `input` split into lines by a LineMaker and flattened with `separator`.
std::string Flatten(const std::string& input, ConstData separator) {
    // Not empty at first, so a result without this text proves that the stream replaced it, even
    // for empty input.
    std::string output = "left over from before";
    StringReceiver collector(output);
    LineFlattener flattener;
    // The chain is built from its far end: bytes enter the LineMaker, which passes text runs and
    // breaks to the flattener, which writes text and separators to the collector.
    LineMaker lines(flattener(separator, collector));
    StartReceiveAndEnd(lines, ConstData(input));
    return output;
}

} // namespace

TEST(LineFlattener, Constants) {
    EXPECT_EQ(MakeString(LineFlattener::cr), "\r");
    EXPECT_EQ(MakeString(LineFlattener::lf), "\n");
    EXPECT_EQ(MakeString(LineFlattener::crlf), "\r\n");
    EXPECT_EQ(MakeString(LineFlattener::space), " ");
    EXPECT_TRUE(LineFlattener::nothing.IsEmpty());
}

TEST(LineFlattener, EveryKindOfBreakBecomesTheSeparator) {
    struct Case {
        ConstData separator;
        std::string expected;
    };
    // Holds six breaks: LF, CR, CR, CR LF as one, then LF and CR as two, since only CR followed by
    // LF forms a pair. With "<br>" the middle "\r\r" becomes "<br><br>".
    const std::string input = "a\nb\r\rc\r\nd\n\re";
    for (const Case& c :
         {Case{LineFlattener::crlf, "a\r\nb\r\n\r\nc\r\nd\r\n\r\ne"},
          Case{LineFlattener::lf, "a\nb\n\nc\nd\n\ne"},
          Case{LineFlattener::cr, "a\rb\r\rc\rd\r\re"}, Case{LineFlattener::space, "a b  c d  e"},
          Case{LineFlattener::nothing, "abcde"},
          Case{ConstData("<br>"), "a<br>b<br><br>c<br>d<br><br>e"}})
        EXPECT_EQ(Flatten(input, c.separator), c.expected) << c.expected;
}

TEST(LineFlattener, TwoOneLetterLinesWithBreaks) {
    // The second input ends in a lone CR, which must still count as a break although no further
    // byte comes to settle whether an LF follows.
    for (const char* input : {"a\nb\n", "a\r\nb\r", "a\rb\r\n"}) {
        EXPECT_EQ(Flatten(input, LineFlattener::crlf), "a\r\nb\r\n") << input;
        EXPECT_EQ(Flatten(input, LineFlattener::nothing), "ab") << input;
    }
}

TEST(LineFlattener, EmptyStreamStartsAndEndsTheTarget) {
    EXPECT_EQ(Flatten("", LineFlattener::space), "");
    RecordingDataReceiver target;
    LineFlattener flattener;
    LineReceiver& lines = flattener(LineFlattener::space, target);
    // The position 7 goes no further than the flattener: the target's Start and End carry none.
    lines.Start(7);
    lines.ReceiveEnd(7);
    EXPECT_EQ(target.events, (Events{"Start", "End"}));
}

// The end of a stream unbinds the target; a second stream needs a new binding.
TEST(LineFlattener, EndForgetsTheTarget) {
    RecordingDataReceiver target;
    LineFlattener flattener;
    LineReceiver& lines = flattener(LineFlattener::lf, target);
    lines.Start(0);
    lines.Receive(ConstData("x"));
    // The range spans two bytes, yet one "\n" is written: the separator goes out once per break,
    // whatever its width.
    lines.ReceiveLineBreak({1, 3});
    lines.ReceiveEnd(3);
    EXPECT_EQ(target.events, (Events{"Start", "R:x", "R:\n", "End"}));
    EXPECT_THROW(lines.Start(0), StreamTargetNotSet);
    EXPECT_THROW(lines.Receive(ConstData("y")), StreamTargetNotSet);
    EXPECT_THROW(lines.ReceiveLineBreak({0, 1}), StreamTargetNotSet);
    // Still four events, so the refused calls did not reach the former target.
    EXPECT_EQ(target.events.size(), 4u);
}

TEST(LineFlattener, TextReceiveOfTheLineReceiverInterface) {
    RecordingDataReceiver target;
    LineFlattener flattener;
    LineReceiver& lines = flattener(LineFlattener::nothing, target);
    lines.Start(0);
    // Encoded text takes the same path as raw bytes and arrives as one piece. The end position
    // counts bytes, 5 here for four characters, as the last one takes two.
    lines.Receive(U8("caf\xC3\xA9"));
    lines.ReceiveEnd(5);
    EXPECT_EQ(target.events, (Events{"Start", "R:caf\xC3\xA9", "End"}));
}
