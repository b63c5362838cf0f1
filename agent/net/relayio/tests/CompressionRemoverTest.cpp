// Tests of the compression remover: compressed streams are expanded, others pass unchanged.
#include "agent/net/relayio/CompressionRemover.h"

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Remove(const std::string& stream, std::size_t pieceSize) {
    std::string output;
    StringReceiver collector(output);
    CompressionRemover remover(collector);
    remover.Start();
    for (std::size_t at = 0; at < stream.size(); at += pieceSize)
        remover.Receive(ConstData(std::string_view(stream).substr(at, pieceSize)));
    remover.ReceiveEnd();
    return output;
}

std::string CompressedForm(const std::string& content) {
    const ConstData signature = CompressedFileSignature();
    return std::string(signature.begin(), signature.end()) + std::string(4, '\x7F') +
           Compress(ConstData(std::string_view(content)));
}

TEST(CompressionRemoverTest, ExpandsCompressedStreamsAndPassesOthers) {
    std::string hundred(100, 'x');
    hundred[3] = '#';
    const std::string text = "a text that was stored compressed";
    struct Case {
        std::string stream;
        std::string expected;
    };
    const Case cases[] = {
        {CompressedForm(text), text},
        {CompressedForm(""), ""},
        {std::string("##SC001\0abc", 11), std::string("##SC001\0abc", 11)},
        {std::string("##SC001\x01"
                     "abcd"
                     "efgh",
                     16),
         std::string("##SC001\x01"
                     "abcd"
                     "efgh",
                     16)},
        {"", ""},
        {"short", "short"},
        {hundred, hundred},
    };
    for (const Case& c : cases)
        for (std::size_t piece : {1u, 5u, 12u, 13u, 1000u})
            EXPECT_EQ(Remove(c.stream, piece), c.expected) << c.stream.size() << "/" << piece;
}

TEST(CompressionRemoverTest, ADamagedCompressedStreamIsAZlibError) {
    const std::string stored = CompressedForm("some content that is long enough to cut");
    EXPECT_THROW(Remove(stored.substr(0, stored.size() - 5), 7), ZlibException);
    std::string damaged = stored;
    damaged[12] = 0;
    EXPECT_THROW(Remove(damaged, 7), ZlibException);
}

} // namespace
