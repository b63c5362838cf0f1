// Line lists: every break closes a line and the end closes the last, empty or not; a new stream
// starts a new list.
#include "foundation/io/readers/LineListMaker.h"

#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests drive a LineListMaker by direct callbacks and through ReadReader, then compare the
// list as plain strings made by this helper. The last one covers the receiver that discards its
// input.
std::vector<std::string> Texts(const std::vector<CopiedUString<UTF8>>& lines) {
    std::vector<std::string> texts;
    for (const CopiedUString<UTF8>& line : lines)
        texts.push_back(EncodingCast<std::string>(line.Ref()));
    return texts;
}

TEST(LineListMaker, EveryBreakAndTheEndCloseALine) {
    std::vector<CopiedUString<UTF8>> lines;
    LineListMaker maker;
    LineReceiver& receiver = maker(lines);
    receiver.Start(0);
    receiver.Receive(U8("a"));
    // The maker ignores ranges and positions; these fit a source with a one-byte break after "a"
    // and a two-byte break after "bc".
    receiver.ReceiveLineBreak({1, 2});
    receiver.Receive(ConstData("b"));
    receiver.Receive(ConstData("c"));
    receiver.ReceiveLineBreak({4, 6});
    // Nothing followed the last break, so the end closes an empty third line.
    receiver.ReceiveEnd(6);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"a", "bc", ""}));

    // The binding outlasts the end of a stream: Start clears the three earlier lines, and the end
    // adds one empty line.
    receiver.Start(0);
    receiver.ReceiveEnd(0);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{""}));
}

TEST(LineListMaker, CollectsWhatALineMakerCuts) {
    // The old entry must vanish when the stream starts.
    std::vector<CopiedUString<UTF8>> lines{CopiedUString<UTF8>(U8("stale"))};
    LineListMaker maker;
    ConstDataReader reader(ConstData("one\r\ntwo\rthree\n\nfour"));
    ReadReader(reader, maker(lines));
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"one", "two", "three", "", "four"}));
}

TEST(LineListMaker, AnUnboundMakerSaysSo) {
    LineListMaker maker;
    EXPECT_THROW(maker.Start(0), StreamTargetNotSet);
    // Text is refused even without a preceding Start, because Receive checks the binding itself.
    EXPECT_THROW(maker.Receive(U8("x")), StreamTargetNotSet);
}

TEST(IgnoreLineReceiver, TakesEverythingAndKeepsNothing) {
    LineReceiver& ignore = IgnoreLineReceiver::Instance();
    EXPECT_EQ(&ignore, &IgnoreLineReceiver::Instance());
    ConstDataReader reader(ConstData("a\nb"));
    EXPECT_NO_THROW(ReadReader(reader, ignore));
}

} // namespace
