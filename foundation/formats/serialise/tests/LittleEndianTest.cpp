// The little-endian integer codec: byte order through streams and memory ranges, sign handling,
// and the errors of short readers and short ranges.
#include "foundation/formats/serialise/LittleEndian.h"

#include "foundation/formats/serialise/tests/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using SerialTest::Hex;

TEST(LittleEndianTest, StreamFormsWriteLeastSignificantByteFirst) {
    std::string bytes;
    StringReceiver out(bytes);
    const std::uint16_t port = 0x0102;
    out << LittleEndian<2>(port) << LittleEndian<4>(std::uint32_t{16909060})
        << LittleEndian<8>(std::int64_t{-2});
    EXPECT_EQ(bytes, Hex("02 01  04 03 02 01  FE FF FF FF FF FF FF FF"));

    ConstDataReader in{ConstData(bytes)};
    std::uint16_t a = 0;
    std::uint32_t b = 0;
    std::int64_t c = 0;
    in >> LittleEndian<2>(a) >> LittleEndian<4>(b) >> LittleEndian<8>(c);
    EXPECT_EQ(a, 0x0102);
    EXPECT_EQ(b, 16909060u);
    EXPECT_EQ(c, -2);
    EXPECT_TRUE(in.Finished());
}

TEST(LittleEndianTest, SignedValuesKeepTheirSignAtEveryWidth) {
    const std::string minus2 = Hex("FE FF");
    std::int16_t small = 0;
    ConstData(minus2) >> LittleEndian<2>(small);
    EXPECT_EQ(small, -2);

    const std::string lowest = Hex("00 00 00 80");
    std::int32_t word = 0;
    ConstData(lowest) >> LittleEndian<4>(word);
    EXPECT_EQ(word, INT32_MIN);

    const std::string top = Hex("FF FF FF FF FF FF FF FF");
    std::uint64_t wide = 0;
    ConstData(top) >> LittleEndian<8>(wide);
    EXPECT_EQ(wide, UINT64_MAX);
}

TEST(LittleEndianTest, MemoryFormsReturnTheRestOfTheRange) {
    std::array<std::uint8_t, 7> room{};
    Data rest = Data(room.data(), room.size()) << LittleEndian<4>(std::uint32_t{0xA1B2C3D4});
    rest = rest << LittleEndian<2>(std::int16_t{-1});
    EXPECT_EQ(rest.Size(), 1u);
    EXPECT_EQ(std::string(room.begin(), room.end()), Hex("D4 C3 B2 A1 FF FF 00"));

    std::uint32_t first = 0;
    std::int16_t second = 0;
    ConstData left = ConstData(room.data(), room.size()) >> LittleEndian<4>(first);
    left = left >> LittleEndian<2>(second);
    EXPECT_EQ(first, 0xA1B2C3D4u);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(left.Size(), 1u);
}

TEST(LittleEndianTest, ShortRangesThrowAndChangeNothing) {
    std::array<std::uint8_t, 3> room = {7, 7, 7};
    EXPECT_THROW(Data(room.data(), room.size()) << LittleEndian<4>(std::uint32_t{1}), DataTooSmall);
    EXPECT_EQ(room, (std::array<std::uint8_t, 3>{7, 7, 7}));

    std::uint32_t value = 42;
    EXPECT_THROW(ConstData(room.data(), room.size()) >> LittleEndian<4>(value), ConstDataTooSmall);
    EXPECT_EQ(value, 42u);
}

TEST(LittleEndianTest, ShortReadersThrowNoMoreData) {
    const std::string three = Hex("01 02 03");
    std::uint32_t value = 42;
    ConstDataReader whole{ConstData(three)};
    EXPECT_THROW(whole >> LittleEndian<4>(value), NoMoreData);
    EXPECT_EQ(value, 42u);

    SerialTest::TricklingReader trickling(three, 1);
    EXPECT_THROW(trickling >> LittleEndian<4>(value), NoMoreData);
    EXPECT_EQ(value, 42u);
}

} // namespace
