// The push side: the stream frame, ropes, the ignoring receiver, the string collector and the
// UTF-8 labeller.
#include "foundation/text/streams/DataReceiver.h"

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/TextEncodingDataLabeller.h"
#include "foundation/text/streams/tests/Recorders.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <gtest/gtest.h>

// An empty view is not skipped: the frame hands it over as one zero-length Receive between Start
// and End, so receivers must cope with empty pieces.
TEST(DataReceiver, EmptyBytesStillMakeOneReceive) {
    RecordingDataReceiver receiver;
    StartReceiveAndEnd(receiver, ConstData());
    EXPECT_EQ(receiver.events, (Events{"Start", "R:", "End"}));
}

// Pieces are neither joined nor dropped: three pieces, the middle one empty, give three Receives
// inside a single Start and End.
TEST(DataReceiver, RopeGivesOneReceivePerPieceEmptyOnesIncluded) {
    RecordingDataReceiver receiver;
    StartReceiveAndEnd(receiver, ConstDataRope<1>(ConstData("ab")) + ConstData() + ConstData("cd"));
    EXPECT_EQ(receiver.events, (Events{"Start", "R:ab", "R:", "R:cd", "End"}));
}

// Through the DataWriter base, << turns into Receive alone. No Start or End is sent, so the frame
// stays the caller's business.
TEST(DataReceiver, WriterFaceChainsReceives) {
    RecordingDataReceiver receiver;
    DataWriter& writer = receiver;
    writer << ConstData("one") << ConstData("") << ConstData("two");
    EXPECT_EQ(receiver.events, (Events{"R:one", "R:", "R:two"}));
}

// Both calls yield the same address, so callers share one object; it takes bytes with or without a
// Start before them.
TEST(DataReceiver, IgnoreIsOneInstanceThatTakesAnything) {
    EXPECT_EQ(&DataReceiver::Ignore(), &DataReceiver::Ignore());
    StartReceiveAndEnd(DataReceiver::Ignore(), ConstData("dropped"));
    DataReceiver::Ignore() << ConstData("also dropped");
}

TEST(StringReceiver, EachStreamReplacesTheTarget) {
    std::string target = "old";
    StringReceiver receiver(target);
    StartReceiveAndEnd(receiver, ConstDataRope<1>(ConstData("first ")) + ConstData("stream"));
    EXPECT_EQ(target, "first stream");
    StartReceiveAndEnd(receiver, ConstData("second"));
    EXPECT_EQ(target, "second");
    // An empty stream replaces too: "second" gives way to "" instead of staying.
    StartReceiveAndEnd(receiver, ConstData());
    EXPECT_EQ(target, "");
}

TEST(StringReceiver, KeepsEveryByteValue) {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    std::string target;
    StringReceiver receiver;
    StartReceiveAndEnd(receiver(target), ConstData(bytes));
    EXPECT_EQ(target, bytes);
}

TEST(StringReceiver, WithoutTargetThrows) {
    StringReceiver receiver;
    EXPECT_THROW(receiver.Start(), StreamTargetNotSet);
    // Receive makes its own check, so skipping Start does not get round a missing target.
    EXPECT_THROW(receiver.Receive(ConstData("x")), StreamTargetNotSet);
}

// Bytes pass as UTF-8 text unchanged: nothing is validated.
TEST(TextEncodingDataLabeller, RelabelsBytesAsText) {
    UStringBuilder<UTF8> builder;
    TextEncodingDataLabeller<UTF8> labeller(builder);
    // The pair C3 A9 is cut between two pieces and FF cannot occur in UTF-8, yet both arrive
    // unchanged.
    StartReceiveAndEnd(labeller, ConstDataRope<1>(ConstData("ok \xC3")) + ConstData("\xA9 \xFF"));
    AutoUString<UTF8> text = builder.Finish();
    EXPECT_EQ(EncodingCast<std::string>(text.Ref()), "ok \xC3\xA9 \xFF");
}

TEST(TextEncodingDataLabeller, WithoutTargetThrows) {
    TextEncodingDataLabeller<UTF8> labeller;
    EXPECT_THROW(labeller.Start(), StreamTargetNotSet);
}
