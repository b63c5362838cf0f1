// The notation's dates and new-action reset, and its packed record.
#include "agent/sites/notation/Notation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> BytesOf(const Notation& notation) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    return std::vector<std::uint8_t>(buffer.Bytes().begin(), buffer.Bytes().end());
}

TEST(NotationTest, ANewNotationIsDatedChangedNowAndHoldsANewAction) {
    const Instant before = Instant::Now();
    const Notation notation(77, {MessageFlag::leaf, 10, 20, 1});
    EXPECT_GE(notation.DateChanged(), before);
    EXPECT_LE(notation.DateChanged(), Instant::Now());
    EXPECT_EQ(notation.DateTrue(), Instant());
    EXPECT_EQ(notation.DateFalse(), Instant());
    EXPECT_EQ(notation.DateAnalyzed(), Instant());
    EXPECT_EQ(notation.DravinID(), 77u);
    EXPECT_EQ(notation.Flags(), MessageFlag::leaf);
    EXPECT_EQ(notation.GetActionState(), ActionState());
    EXPECT_EQ(notation.GetActionState().m_actionFlags, 0x1);
}

TEST(NotationTest, PackingADefaultNotation) {
    Notation notation;
    notation.SetDateChanged(Instant(1234 * 1000000LL));
    std::vector<std::uint8_t> expected(NotationBuffer::size, 0);
    expected[34] = 0x04; // 1234 = 0x04D2 seconds at offset 32
    expected[35] = 0xD2;
    expected[49] = 0x01; // action flags 0x0001 at offset 48
    EXPECT_EQ(BytesOf(notation), expected);
}

TEST(NotationTest, DatesLoseTheirSubSecondPartsAndRoundTrip) {
    Notation notation(5, {0, 1, 2, 0});
    notation.SetDateTrue(Instant(1700000000LL * 1000000 + 999999));
    notation.SetDateFalse(Instant(1700000001LL * 1000000));
    notation.SetDateChanged(Instant(3000000000LL * 1000000)); // above 2^31: unsigned on unpack
    notation.SetDateAnalyzed(Instant(1));
    NotationBuffer buffer;
    notation.Pack(buffer);
    const std::vector<std::uint8_t> bytes(buffer.Bytes().begin(), buffer.Bytes().end());
    EXPECT_EQ(bytes[24], 0x65); // 1700000000 = 0x6553F100
    EXPECT_EQ(bytes[27], 0x00);

    Notation back;
    back.Unpack(buffer);
    EXPECT_EQ(back.DateTrue(), Instant(1700000000LL * 1000000));
    EXPECT_EQ(back.DateFalse(), Instant(1700000001LL * 1000000));
    EXPECT_EQ(back.DateChanged(), Instant(3000000000LL * 1000000));
    EXPECT_EQ(back.DateAnalyzed(), Instant());
}

TEST(NotationTest, EveryFieldSurvivesPackAndUnpack) {
    Notation notation(0x0102030405060708ull, {0xFF200018u, 100, 200, 3});
    notation.SetReportSequence(0xA0B0C0D0u);
    ActionState& action = notation.GetActionState();
    action.m_actionFlags = 0x8412;
    action.m_statusCode = 213;
    action.m_persistentConstraint = 9;
    action.m_firstActiveCount = 0xFFFF;
    action.m_activeCount = 2;
    action.m_activeLineNumber = 3;
    action.m_lastActiveLineNumber = 0xFFFF;
    action.m_exitCode = -5;
    action.m_activeStartTime = Instant(-1);
    action.m_lastActiveTime = Instant(1700000000123456LL);
    action.m_distributionTime = Instant(42);
    action.m_runAtTime = Instant(43);
    action.m_largestDownloadSize = 0xFFFFFFFFFFull;
    NotationBuffer buffer;
    notation.Pack(buffer);
    Notation back;
    back.Unpack(buffer);
    EXPECT_EQ(back.DravinID(), notation.DravinID());
    EXPECT_EQ(back.Flags(), 0xFF200018u);
    EXPECT_EQ(back.LocationData().rangeBegin, 100u);
    EXPECT_EQ(back.LocationData().rangeEnd, 200u);
    EXPECT_EQ(back.LocationData().parentDistance, 3u);
    EXPECT_EQ(back.ReportSequence(), 0xA0B0C0D0u);
    EXPECT_EQ(back.GetActionState(), action);
    EXPECT_EQ(BytesOf(back), BytesOf(notation));
}

TEST(NotationTest, UnpackRefusesARangeThatDoesNotGrowAndChangesNothing) {
    Notation stored(9, {0, 10, 10, 0});
    NotationBuffer buffer;
    stored.Pack(buffer);
    Notation notation(1, {MessageFlag::relevant, 1, 2, 0});
    const std::vector<std::uint8_t> before = BytesOf(notation);
    EXPECT_THROW(notation.Unpack(buffer), InvalidNotation);
    EXPECT_EQ(BytesOf(notation), before);
}

TEST(NotationTest, SetNewActionKeepsOnlyTheContentKind) {
    ActionState action;
    action.m_actionFlags = 0xFFFF;
    action.m_statusCode = 8;
    action.m_persistentConstraint = 1;
    action.m_firstActiveCount = 2;
    action.m_activeCount = 3;
    action.m_activeLineNumber = 4;
    action.m_lastActiveLineNumber = 5;
    action.m_exitCode = 6;
    action.m_activeStartTime = Instant(7);
    action.m_lastActiveTime = Instant(8);
    action.m_distributionTime = Instant(9);
    action.m_runAtTime = Instant(10);
    action.m_largestDownloadSize = 11;
    action.SetNewAction();
    ActionState expected;
    expected.m_actionFlags = 0x00F9;
    expected.m_runAtTime = Instant(10);
    expected.m_largestDownloadSize = 11;
    EXPECT_EQ(action, expected);
}

} // namespace
