// Tests of the zlib filter, its one-shot conversions and ZlibException's text.
#include "foundation/compression/ZlibFilter.h"

#include "foundation/io/fileio/tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The view does not own its bytes; a temporary string passed here lives until the end of the full
// expression, long enough for the calls below.
ConstData Bytes(const std::string& text) {
    return ConstData(std::string_view(text));
}

TEST(ZlibFilterTest, DecompressGivesBackWhatCompressTook) {
    // Covers empty input, a single byte, both sides of 1024 and an input of many pieces.
    for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 100000u}) {
        const std::string data = FileTest::Pattern(size);
        const std::string packed = Compress(Bytes(data));
        ASSERT_GE(packed.size(), 2u);
        // 0x78 stands for deflate with a 32 KB window.
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78) << "zlib header";
        EXPECT_EQ(Decompress(Bytes(packed)), data) << size;
    }
}

TEST(ZlibFilterTest, DamagedOrCutStreamsFail) {
    const std::string packed = Compress(Bytes(FileTest::Pattern(5000)));
    // Removes the four checksum bytes and the last two bytes of deflate data.
    EXPECT_THROW(Decompress(Bytes(packed.substr(0, packed.size() - 6))), ZlibException);
    // Only the two-byte zlib header is left.
    EXPECT_THROW(Decompress(Bytes(packed.substr(0, 2))), ZlibException);
    std::string damaged = packed;
    // Changes the last checksum byte, so the data inflates but the check at the end fails.
    damaged[packed.size() - 1] ^= 0x55;
    EXPECT_THROW(Decompress(Bytes(damaged)), ZlibException);
    // The explicit length keeps the zero byte. A zlib header read as a big-endian number must be a
    // multiple of 31; 0x1F8B is 8075, which leaves 15.
    EXPECT_THROW(Decompress(Bytes(std::string("\x1F\x8B\x08\x00", 4))), ZlibException);
}

TEST(ZlibFilterTest, GzipDecompressGivesBackWhatGzipCompressTook) {
    for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 100000u}) {
        const std::string data = FileTest::Pattern(size);
        const std::string packed = CompressGzip(Bytes(data));
        // A gzip stream has at least a 10-byte header and an 8-byte trailer.
        ASSERT_GE(packed.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1F) << "gzip magic";
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8B) << "gzip magic";
        EXPECT_EQ(DecompressGzip(Bytes(packed)), data) << size;
    }
}

TEST(ZlibFilterTest, EachDecompressorRejectsTheOtherFormatAndCutGzip) {
    const std::string data = FileTest::Pattern(3000);
    const std::string zlibForm = Compress(Bytes(data));
    const std::string gzipForm = CompressGzip(Bytes(data));
    // The wrapper is checked from the first bytes, so neither decompressor gets as far as the
    // deflate data.
    EXPECT_THROW(DecompressGzip(Bytes(zlibForm)), ZlibException);
    EXPECT_THROW(Decompress(Bytes(gzipForm)), ZlibException);
    // Cut inside the trailer (CRC and length) and inside the deflate data.
    EXPECT_THROW(DecompressGzip(Bytes(gzipForm.substr(0, gzipForm.size() - 4))), ZlibException);
    EXPECT_THROW(DecompressGzip(Bytes(gzipForm.substr(0, gzipForm.size() / 2))), ZlibException);
    std::string damaged = gzipForm;
    // The trailer is four CRC bytes followed by four length bytes, so the sixth byte from the end
    // lies in the CRC.
    damaged[damaged.size() - 6] ^= 0x01; // the stored CRC no longer matches
    EXPECT_THROW(DecompressGzip(Bytes(damaged)), ZlibException);
}

TEST(ZlibFilterTest, TheFilterReportsTheStreamEnd) {
    ZlibDecompressor filter;
    EXPECT_FALSE(filter.Flushed());
    const std::string packed = Compress(ConstData("abc"));
    ConstBuffer in(Bytes(packed));
    std::uint8_t room[16];
    Buffer out(Data(room, sizeof room));
    // One step is enough here: the whole stream is in the input and 16 bytes of room exceed the
    // three produced. The end is therefore reported without a call to Flush.
    filter(in, out);
    EXPECT_TRUE(filter.Flushed());
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_EQ(std::string(room, out.Cursor()), "abc");
}

TEST(ZlibExceptionTest, TextIsTheMessageWithTheClassNameOrTheClassNameAlone) {
    const ZlibException withMessage("incorrect header check");
    EXPECT_STREQ(withMessage.what(), "incorrect header check (ZlibException)");
    // Compares the pointers, not the characters: the text must be stored in the exception rather
    // than built per call.
    EXPECT_EQ(withMessage.what(), withMessage.what());
    EXPECT_STREQ(ZlibException(nullptr).what(), "ZlibException");
    EXPECT_STREQ(ZlibException("").what(), "ZlibException");
    const UStringRef<UTF8> text = withMessage.uwhat();
    EXPECT_EQ(std::string(text.begin(), text.end()), "incorrect header check (ZlibException)");
}

} // namespace
