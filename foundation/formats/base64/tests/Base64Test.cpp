// Tests of the one-shot functions and the vector receiver they collect into.
#include "foundation/formats/base64/Base64.h"

#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/formats/base64/tests/FilterRunner.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Base64Test, EncodedTextIsPaddedOnlyAtTheEndAndDecodesBack) {
    for (std::size_t length = 0; length <= 64; ++length) {
        const std::string bytes = SampleBytes(length, static_cast<std::uint32_t>(length) + 7);
        const std::string text = Base64Encode(ConstData(bytes));
        ASSERT_EQ(text.size() % 4, 0U);
        // The outer remainder turns 3 into 0 for full groups: length 4 gives 3 - 1 = 2 pads,
        // length 6 gives 3 % 3 = 0.
        const std::size_t pads = (3 - length % 3) % 3;
        // find gives the first "=", so this also shows that none stands before the final padding.
        EXPECT_EQ(text.find('='), pads ? text.size() - pads : std::string::npos) << length;
        const std::vector<unsigned char> decoded = Base64Decode(ConstData(text));
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes) << length;
    }
}

TEST(Base64Test, VectorAppenderKeepsWhatTheVectorHeld) {
    std::vector<unsigned char> bytes = {'x'};
    VectorAppender appender(bytes);
    StartReceiveAndEnd(appender, ConstData("ab"));
    // The binding made at construction outlasts the end of the first stream, so the second is
    // started without binding again; its empty piece adds nothing.
    appender.Start();
    appender << ConstData("") << ConstData("cd");
    appender.ReceiveEnd();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xabcd");
}

TEST(Base64Test, AnUnboundVectorAppenderIsBoundForOneStreamAtATime) {
    std::vector<unsigned char> bytes = {'x'};
    VectorAppender appender;
    EXPECT_THROW(appender.Receive(ConstData("a")), StreamTargetNotSet);
    StartReceiveAndEnd(appender(bytes), ConstData("ab"));
    // Bound again because the end of the stream before it cleared the target.
    StartReceiveAndEnd(appender(bytes), ConstData("cd"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xabcd");
    // The end of the stream forgot the vector.
    EXPECT_THROW(appender.Receive(ConstData("e")), StreamTargetNotSet);
    // The throw comes before the insert, so the vector is unchanged.
    EXPECT_EQ(bytes.size(), 5u);
}

} // namespace
