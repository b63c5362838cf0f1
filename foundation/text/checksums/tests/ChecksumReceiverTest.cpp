// Tests of the CRC-32/BZIP2 receiver: the register and its complement for known inputs, the
// table, streaming in pieces and reuse.
#include "foundation/text/checksums/ChecksumReceiver.h"

#include "foundation/text/checksums/tests/CRCTestSupport.h"
#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The tests feed bytes to a ChecksumReceiver and look at the raw register, at its complement from
// Checksum(), or at both. Expected values come from fixed constants, from the bit-at-a-time
// BitwiseCRC, or from the same data received in one piece. The register carries over from one
// Receive to the next, and Start presets it again. At 32 bits the check fills the whole register,
// so nothing needs masking.
TEST(ChecksumReceiverTest, KnownRegistersAndChecksums) {
    struct Case {
        std::string_view input;
        std::uint32_t expectedRegister;
        std::uint32_t expectedChecksum;
    };
    // Register and checksum are complements: 0x0376E6E7 becomes 0xFC891918, and the untouched
    // preset 0xFFFFFFFF becomes 0 for empty input.
    const Case cases[] = {
        {"", 0xFFFFFFFF, 0},
        {"123456789", 0x0376E6E7, 0xFC891918},
        {"a", ~0x19939B6BU, 0x19939B6B},
        {"abc", ~0x648CBB73U, 0x648CBB73},
        {"The quick brown fox jumps over the lazy dog", ~0x459DEE61U, 0x459DEE61},
    };
    for (const Case& c : cases) {
        ChecksumReceiver receiver;
        StartReceiveAndEnd(receiver, ConstData(c.input));
        EXPECT_EQ(receiver.Register(), c.expectedRegister) << '"' << c.input << '"';
        EXPECT_EQ(receiver.Checksum(), c.expectedChecksum) << '"' << c.input << '"';
    }
}

TEST(ChecksumReceiverTest, AFreshReceiverNeedsNoStart) {
    ChecksumReceiver receiver;
    // The register is preset when the object is constructed, so data may come straight away.
    receiver.Receive(ConstData("123456789"));
    EXPECT_EQ(receiver.Checksum(), 0xFC891918U);
}

TEST(ChecksumReceiverTest, TableMatchesTheBitwiseCheck) {
    EXPECT_EQ(ChecksumReceiver::Table(), ChecksumReceiver::Table());
    const CRCTable made = ChecksumReceiver::MakeTable();
    for (std::uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(ChecksumReceiver::Table()[i], made[i]) << i;
        const std::string byte(1, static_cast<char>(i));
        EXPECT_EQ(made[i], BitwiseCRC(byte, 32, ChecksumReceiver::polynomial, 0)) << i;
    }
    EXPECT_EQ(made[0], 0U);
    // Byte 1 starts at bit 24 and reaches bit 31 after seven shifts; the eighth pushes it out of
    // the 32 bits and leaves just the polynomial.
    EXPECT_EQ(made[1], 0x04C11DB7U);
    EXPECT_EQ(made[255], 0xB1F740B4U);
}

TEST(ChecksumReceiverTest, AgreesWithTheBitwiseCheckOverLongerData) {
    for (std::size_t length : {1U, 4U, 255U, 4096U}) {
        const std::string data = SampleBytes(length, static_cast<std::uint32_t>(length));
        ChecksumReceiver receiver;
        receiver.Receive(ConstData(data));
        // BitwiseCRC returns the register without complementing it, so it is compared with
        // Register() and not with Checksum().
        EXPECT_EQ(receiver.Register(), BitwiseCRC(data, 32, ChecksumReceiver::polynomial,
                                                  ChecksumReceiver::initialValue))
            << length;
    }
}

TEST(ChecksumReceiverTest, PiecesAtEverySplitGiveTheSameRegister) {
    const std::string text = SampleBytes(40);
    ChecksumReceiver receiver;
    const std::uint32_t whole = RegisterAfter(receiver, {text});
    const std::string_view view(text);
    // Cuts the 40 bytes into three pieces. The first cut takes every position, the second moves on
    // from it in steps of 7 to keep the number of runs down. Pieces may be empty: with both cuts
    // at 0, the last piece holds everything.
    for (std::size_t first = 0; first <= text.size(); ++first)
        for (std::size_t second = first; second <= text.size(); second += 7)
            EXPECT_EQ(
                RegisterAfter(receiver, {view.substr(0, first), view.substr(first, second - first),
                                         view.substr(second)}),
                whole)
                << first << ' ' << second;
}

TEST(ChecksumReceiverTest, StartForgetsEarlierData) {
    ChecksumReceiver receiver;
    receiver << ConstData("earlier data");
    receiver.Start();
    EXPECT_EQ(receiver.Register(), 0xFFFFFFFFU);
    // The two pieces together are "123456789", so the register must equal the known one for that
    // text, with no trace of the earlier data.
    receiver << ConstData("1234") << ConstData("56789");
    receiver.ReceiveEnd();
    EXPECT_EQ(receiver.Register(), 0x0376E6E7U);
}

} // namespace
