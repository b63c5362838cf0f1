// The binary form of relay candidate records: sizes, round trips, short room and short data.
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include "foundation/formats/serialise/SerialiseErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HostSelectorEntry SampleEntry(std::uint8_t distanceLow, std::uint32_t gateways) {
    HostSelectorEntry entry;
    entry.hostName = "relay.one";
    entry.validUntil = Instant::Jan_1_1970_GMT() + TimeInterval::Second() * 1700000000;
    entry.address = IPAddressUnified(10, 1, 2, 3);
    entry.port = 52311;
    entry.priority = 3;
    entry.weight = 40;
    entry.probeLimit = 7;
    entry.distanceLow = distanceLow;
    entry.distanceHigh = 9;
    entry.competitionSize = 0x01020304;
    entry.competitionWeight = 77;
    for (std::uint32_t i = 0; i < gateways; ++i)
        entry.gateways[i] = IPAddressUnified(192, 168, 0, static_cast<std::uint8_t>(i + 1));
    return entry;
}

std::vector<std::uint8_t> Write(const HostSelectorEntry& entry) {
    std::vector<std::uint8_t> room(FlattenedLength(entry));
    Buffer out(Data(room.data(), room.size()));
    out << entry;
    room.resize(out.Cursor() - room.data());
    return room;
}

void ExpectSame(const HostSelectorEntry& a, const HostSelectorEntry& b) {
    EXPECT_EQ(a.hostName, b.hostName);
    EXPECT_EQ(a.validUntil, b.validUntil);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.distanceLow, b.distanceLow);
    EXPECT_EQ(a.distanceHigh, b.distanceHigh);
    EXPECT_EQ(a.competitionSize, b.competitionSize);
    EXPECT_EQ(a.competitionWeight, b.competitionWeight);
    for (std::uint32_t i = 0; i < HostSelectorEntry::gatewaySlots; ++i)
        EXPECT_EQ(a.gateways[i], b.gateways[i]) << i;
}

TEST(HostSelectorEntryTest, RoundTripOfAnEntryWithTwoGateways) {
    const HostSelectorEntry entry = SampleEntry(2, 2);
    const std::vector<std::uint8_t> bytes = Write(entry);
    ASSERT_EQ(bytes.size(), 115u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[3], 9);
    EXPECT_EQ(bytes[13], 0x65); // 1700000000 big-endian: 65 53 f1 00

    ConstBuffer in(ConstData(bytes.data(), bytes.size()));
    HostSelectorEntry read;
    read.probeLimit = 1;
    in >> read;
    EXPECT_TRUE(in.IsEmpty());
    ExpectSame(read, entry);
    EXPECT_EQ(read.probeLimit, 255);
    EXPECT_EQ(read.GatewayAddresses().size(), 2u);
}

TEST(HostSelectorEntryTest, DistanceLowAboveTwentyWritesTwentyGateways) {
    const HostSelectorEntry entry = SampleEntry(30, 20);
    EXPECT_EQ(Write(entry).size(), FlattenedLength(entry));
    const std::vector<std::uint8_t> bytes = Write(entry);
    ConstBuffer in(ConstData(bytes.data(), bytes.size()));
    HostSelectorEntry read;
    in >> read;
    ExpectSame(read, entry);
}

TEST(HostSelectorEntryTest, TooLittleRoomWritesNothing) {
    const HostSelectorEntry entry = SampleEntry(0, 0);
    std::vector<std::uint8_t> room(FlattenedLength(entry) - 1, 0xAA);
    Buffer out(Data(room.data(), room.size()));
    EXPECT_THROW(out << entry, DataTooSmall);
    EXPECT_EQ(out.Cursor(), room.data());
    EXPECT_EQ(room[0], 0xAA);
}

TEST(HostSelectorEntryTest, ExtraGatewaysAreReadAndDropped) {
    HostSelectorEntry entry = SampleEntry(20, 20);
    std::vector<std::uint8_t> bytes = Write(entry);
    const std::size_t countAt = bytes.size() - 20 * 26 - 4;
    bytes[countAt + 3] = 25;
    for (int i = 20; i < 25; ++i) {
        std::vector<std::uint8_t> form(26, 0);
        form[12] = 172;
        form[15] = static_cast<std::uint8_t>(i);
        bytes.insert(bytes.end(), form.begin(), form.end());
    }
    bytes.push_back(0x5A);
    ConstBuffer in(ConstData(bytes.data(), bytes.size()));
    HostSelectorEntry read;
    in >> read;
    ExpectSame(read, entry);
    ASSERT_EQ(in.Size(), 1u);
    EXPECT_EQ(*in.Cursor(), 0x5A);
}

TEST(HostSelectorEntryTest, EveryTruncationThrowsConstDataTooSmall) {
    const std::vector<std::uint8_t> bytes = Write(SampleEntry(2, 2));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ConstBuffer in(ConstData(bytes.data(), cut));
        HostSelectorEntry read;
        EXPECT_THROW(in >> read, ConstDataTooSmall) << cut;
    }
}

TEST(HostSelectorEntryTest, HugeLengthsCostNoMemory) {
    const std::vector<std::uint8_t> name{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};
    ConstBuffer in(ConstData(name.data(), name.size()));
    HostSelectorEntry read;
    EXPECT_THROW(in >> read, ConstDataTooSmall);
    EXPECT_TRUE(read.hostName.empty());
}

TEST(HostSelectorEntryTest, NameBytesAndIPv6AddressSurvive) {
    HostSelectorEntry entry = SampleEntry(1, 1);
    entry.hostName = std::string("r\xc3\xa9lais%25\x80\xff\0x", 13);
    entry.address = IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
    const std::vector<std::uint8_t> bytes = Write(entry);
    ConstBuffer in(ConstData(bytes.data(), bytes.size()));
    HostSelectorEntry read;
    in >> read;
    ExpectSame(read, entry);
}

} // namespace

namespace {

HostSelectorEntry Candidate(IPAddressUnified address, std::uint8_t low, std::uint8_t high) {
    HostSelectorEntry entry;
    entry.address = address;
    entry.distanceLow = low;
    entry.distanceHigh = high;
    return entry;
}

TEST(RelayCandidateListTest, EraseAddressesKeepsTheOthersInOrder) {
    std::vector<HostSelectorEntry> list;
    for (std::uint8_t i = 1; i <= 4; ++i)
        list.push_back(Candidate(IPAddressUnified(10, 0, 0, i), 255, 255));
    std::vector<HostSelectorEntry> unchanged = list;
    EraseAddresses(unchanged, {});
    EXPECT_EQ(unchanged.size(), 4u);
    const IPAddressUnified own[] = {IPAddressUnified(10, 0, 0, 3), IPAddressUnified(10, 0, 0, 1)};
    EraseAddresses(list, own);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].address, IPAddressUnified(10, 0, 0, 2));
    EXPECT_EQ(list[1].address, IPAddressUnified(10, 0, 0, 4));
}

TEST(RelayCandidateListTest, SubnetPresetsTheDistance) {
    const IPAddressUnified gateway(10, 1, 2, 1);
    const IPAddressUnified mask(255, 255, 255, 0);
    OverlaidIpv4And6AddressBytes v6{};
    v6.bytes[0] = 0x20;
    v6.bytes[1] = 0x01;
    std::vector<HostSelectorEntry> list = {
        Candidate(IPAddressUnified(10, 1, 2, 3), 0, 255), // same subnet
        Candidate(IPAddressUnified(10, 1, 3, 3), 0, 255), // beyond the gateway
        Candidate(IPAddressUnified(10, 1, 3, 4), 2, 255), // already further
        Candidate(IPAddressUnified(v6, ConstData()), 0, 255),
        Candidate(IPAddressUnified(10, 1, 2, 9), 5, 9), // same subnet, measured before
    };
    SetDistanceBySubnet(list, gateway, mask);
    EXPECT_EQ(list[0].distanceLow, 0);
    EXPECT_EQ(list[0].distanceHigh, 0);
    EXPECT_EQ(list[1].distanceLow, 1);
    EXPECT_EQ(list[1].distanceHigh, 255);
    EXPECT_EQ(list[1].gateways[0], gateway);
    EXPECT_EQ(list[2].distanceLow, 2);
    EXPECT_EQ(list[2].gateways[0], IPAddressUnified(0, 0, 0, 0));
    EXPECT_EQ(list[3].distanceLow, 0);
    EXPECT_EQ(list[3].distanceHigh, 255);
    EXPECT_EQ(list[4].distanceLow, 0);
    EXPECT_EQ(list[4].distanceHigh, 0);
    // An IPv6 gateway or mask changes nothing.
    HostSelectorEntry entry = Candidate(IPAddressUnified(10, 1, 2, 3), 0, 255);
    SetDistanceBySubnet(entry, IPAddressUnified(v6, ConstData()), mask);
    EXPECT_EQ(entry.distanceHigh, 255);
}

} // namespace

namespace {

// What a validity reads back as, in seconds since 1970, after the record went through its form.
std::int64_t ValidityAfterRoundTrip(const Instant& validUntil) {
    HostSelectorEntry entry = SampleEntry(0, 0);
    entry.validUntil = validUntil;
    const std::vector<std::uint8_t> bytes = Write(entry);
    ConstBuffer in(ConstData(bytes.data(), bytes.size()));
    HostSelectorEntry read;
    in >> read;
    return (read.validUntil - Instant::Jan_1_1970_GMT()).Microseconds() / 1000000;
}

// The form holds 32 bits of seconds: a validity outside them is held at the nearer end rather
// than cut to its low bits, which turned the smallest instant into a date in 2040.
TEST(HostSelectorEntryTest, AValidityOutside32BitsIsHeldAtTheNearerEnd) {
    const Instant epoch = Instant::Jan_1_1970_GMT();
    const struct {
        Instant validUntil;
        std::int64_t seconds;
    } cases[] = {
        {Instant::First(), 0},
        {epoch - TimeInterval::Second() * 5, 0},
        {epoch, 0},
        {epoch + TimeInterval::Second() * 1700000000, 1700000000},
        {epoch + TimeInterval::Second() * 0xFFFFFFFFll, 0xFFFFFFFFll},
        {epoch + TimeInterval::Second() * 0x100000005ll, 0xFFFFFFFFll},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidityAfterRoundTrip(c.validUntil), c.seconds) << c.seconds;
}

TEST(RelayCandidateListTest, ClearDistanceInformationResetsEveryCandidate) {
    std::vector<HostSelectorEntry> candidates = {SampleEntry(3, 3), SampleEntry(255, 0)};
    candidates[1].distanceHigh = 0;
    ClearDistanceInformation(candidates);
    for (const HostSelectorEntry& entry : candidates) {
        EXPECT_EQ(entry.distanceLow, 0);
        EXPECT_EQ(entry.distanceHigh, 255);
        EXPECT_TRUE(entry.GatewayAddresses().empty());
    }
    EXPECT_EQ(candidates[0].competitionSize, 0x01020304u);
}

TEST(HostSelectorEntryTest, TheAddressAndPortReadAsOne) {
    const std::vector<std::uint8_t> bytes = Write(SampleEntry(0, 0));
    // The name's length and bytes and the validity come before the address.
    ConstBuffer in(ConstData(bytes.data() + 4 + 9 + 4, bytes.size() - 17));
    IPPortAddress read;
    in >> read;
    EXPECT_EQ(read.address, IPAddressUnified(10, 1, 2, 3));
    EXPECT_EQ(read.port, 52311);
    EXPECT_EQ(in.Size(), bytes.size() - 17 - 28);
    ConstBuffer shortData(ConstData(bytes.data() + 17, 27));
    EXPECT_THROW(shortData >> read, ConstDataTooSmall);
}

} // namespace
