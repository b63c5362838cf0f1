// Tests of the OpenPGP CRC-24 receiver: known values, the table, streaming in pieces and reuse.
#include "foundation/text/checksums/CRC24.h"

#include "foundation/text/checksums/tests/CRCTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each test feeds bytes to a CRC24 and compares the result with a published value, with the
// bit-at-a-time BitwiseCRC, or with the same data cut differently. Checksum() gives the low 24
// bits, while table entries and Register() can carry bits above them, so the tests mask those
// before comparing. This helper uses a fresh receiver per text and needs no Start.
std::uint32_t ChecksumOf(std::string_view text) {
    CRC24 crc;
    crc.Receive(ConstData(text));
    return crc.Checksum();
}

TEST(CRC24Test, KnownValues) {
    struct Case {
        std::string_view input;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"", 0xB704CE},
        {"a", 0xF25713},
        {"abc", 0xBA1C7B},
        {"123456789", 0x21CF02},
        {"The quick brown fox jumps over the lazy dog", 0xA2618C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChecksumOf(c.input), c.expected) << '"' << c.input << '"';
}

TEST(CRC24Test, TableIsSharedAndMatchesTheBitwiseCheck) {
    EXPECT_EQ(CRC24::Table(), CRC24::Table());
    const CRCTable made = CRC24::MakeTable();
    for (std::uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(CRC24::Table()[i], made[i]) << i;
        // Feeding byte i into a register of 0.
        const std::string byte(1, static_cast<char>(i));
        // The reference result is already cut to 24 bits, so the entry is masked to match.
        EXPECT_EQ(made[i] & 0xFFFFFF, BitwiseCRC(byte, 24, CRC24::polynomial, 0)) << i;
    }
    // The entries keep the bits shifted out above the 24-bit width.
    EXPECT_EQ(made[1], 0x1864CFBU);
}

TEST(CRC24Test, AgreesWithTheBitwiseCheckOverLongerData) {
    for (std::size_t length : {1U, 2U, 3U, 63U, 64U, 1000U}) {
        // The length doubles as the seed, so each length gets its own data.
        const std::string data = SampleBytes(length, static_cast<std::uint32_t>(length));
        EXPECT_EQ(ChecksumOf(data), BitwiseCRC(data, 24, CRC24::polynomial, CRC24::initialValue))
            << length;
    }
}

TEST(CRC24Test, PiecesAtEverySplitGiveTheSameCheck) {
    const std::string text = SampleBytes(40);
    CRC24 crc;
    const std::uint32_t whole = RegisterAfter(crc, {text}) & 0xFFFFFF;
    const std::string_view view(text);
    for (std::size_t split = 0; split <= text.size(); ++split) {
        // The empty piece in the middle must leave the register unchanged.
        const std::uint32_t pieces =
            RegisterAfter(crc, {view.substr(0, split), "", view.substr(split)}) & 0xFFFFFF;
        EXPECT_EQ(pieces, whole) << split;
    }
}

TEST(CRC24Test, StartMakesStreamsIndependent) {
    CRC24 crc;
    crc << ConstData("some earlier stream");
    crc.Start();
    EXPECT_EQ(crc.Checksum(), CRC24::initialValue);
    crc << ConstData("a") << ConstData("bc");
    crc.ReceiveEnd();
    EXPECT_EQ(crc.Checksum(), 0xBA1C7BU);
}

} // namespace
