// Tests of the zlib data maker.
#include "foundation/compression/ZlibDataMaker.h"

#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the stream in pieces of pieceSize bytes; substr shortens the last one. The returned text
// holds whatever the maker passed on.
std::string Inflate(const std::string& stream, std::size_t pieceSize) {
    std::string output;
    StringReceiver collector(output);
    ZlibDecompressingDataMaker maker;
    DataReceiver& input = maker(collector);
    input.Start();
    for (std::size_t at = 0; at < stream.size(); at += pieceSize)
        input.Receive(ConstData(std::string_view(stream).substr(at, pieceSize)));
    input.ReceiveEnd();
    return output;
}

TEST(ZlibDataMakerTest, InflatesInAnyPiecesAndDropsWhatFollowsTheStream) {
    const std::string content = FileTest::Pattern(20000);
    const std::string stream = Compress(ConstData(std::string_view(content)));
    // One byte per call, a middling size, and the whole stream in a single call.
    for (std::size_t piece : {1u, 100u, 100000u}) {
        EXPECT_EQ(Inflate(stream, piece), content) << piece;
        // With one-byte pieces the extra text arrives in calls of its own; with the largest it
        // shares a call with the stream's tail.
        EXPECT_EQ(Inflate(stream + "after", piece), content) << piece;
    }
}

TEST(ZlibDataMakerTest, ACutStreamFailsAtTheEnd) {
    const std::string stream = Compress(ConstData("some text to compress"));
    // The three missing bytes belong to the four-byte checksum, so the content inflates fully and
    // only ReceiveEnd can notice the cut.
    EXPECT_THROW(Inflate(stream.substr(0, stream.size() - 3), 5), ZlibException);
}

} // namespace
