#include "agent/net/dns/ServiceReplies.h"

#include "foundation/formats/url/URLInfoErrors.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t defaultRelayPort = 52311;

ConstData ReplyView(const Bytes& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

Bytes MakeReply(const std::vector<ServiceURL>& urls, const char* service = "S",
                const char* suffix = "") {
    std::vector<std::uint8_t> storage(4096);
    Buffer out(Data(storage.data(), storage.size()));
    MakeDNSReplyFromServiceURLs(out, ConstData(std::string_view(service)), urls, defaultRelayPort,
                                ConstData(std::string_view(suffix)), GetUTF8Encoding());
    return Bytes(storage.data(), out.Cursor());
}

ServiceURL Url(const char* url, std::uint16_t priority = 1, std::uint16_t weight = 0,
               std::uint8_t ttlLimit = 255) {
    ServiceURL u;
    u.url = url;
    u.priority = priority;
    u.weight = weight;
    u.ttlLimit = ttlLimit;
    return u;
}

std::vector<HostSelectorEntry> ReadBack(const Bytes& reply, const char* service = "S",
                                        const char* suffix = "") {
    return MakeHostListFromServiceReply(
        ConstData(std::string_view(service)), ConstData(std::string_view(suffix)), ReplyView(reply),
        Instant::Now(), ResolveHostAddressesOrderingMode::IPV4ThenIPV6, nullptr);
}

const Instant fixedNow = Instant::Jan_1_1970_GMT();

TEST(ServiceRepliesTest, OneNumericURLGivesOneSRVAndOneAAndReadsBack) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale pin(locale);
        const Bytes reply = MakeReply({Url("http://10.1.2.3:52311/")});
        const Bytes expected = {0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1,
                                // SRV owned by S
                                1, 'S', 0, 0, 33, 0, 1, 0, 0, 0, 0, 0, 16, 0, 1, 0, 0, 0xCC, 0x57,
                                8, '1', '0', '_', '1', '_', '2', '_', '3', 0,
                                // A owned by 10_1_2_3
                                8, '1', '0', '_', '1', '_', '2', '_', '3', 0, 0, 1, 0, 1, 0, 0, 0,
                                0, 0, 4, 10, 1, 2, 3};
        EXPECT_EQ(reply, expected) << locale;

        const auto entries = ReadBack(reply);
        ASSERT_EQ(entries.size(), 1u) << locale;
        EXPECT_EQ(entries[0].hostName, "10_1_2_3.");
        EXPECT_EQ(entries[0].address, IPAddressUnified(10, 1, 2, 3));
        EXPECT_TRUE(entries[0].address.IsValid());
        EXPECT_EQ(entries[0].port, 52311);
        EXPECT_EQ(entries[0].priority, 1);
        EXPECT_EQ(entries[0].weight, 0);
        EXPECT_EQ(entries[0].probeLimit, 255);
        EXPECT_EQ(entries[0].distanceLow, 0);
        EXPECT_EQ(entries[0].distanceHigh, 255);
        EXPECT_EQ(entries[0].competitionSize, 0u);
    }
}

TEST(ServiceRepliesTest, DefaultPortBracketedIPv6AndAnyAddressByName) {
    const auto noPort = ReadBack(MakeReply({Url("http://10.1.2.3/")}));
    ASSERT_EQ(noPort.size(), 1u);
    EXPECT_EQ(noPort[0].port, defaultRelayPort);

    const Bytes v6 = MakeReply({Url("http://[2001:db8::1]:8080/")});
    const std::string label = "2001_0db8_0000_0000_0000_0000_0000_0001";
    EXPECT_NE(std::string(v6.begin(), v6.end()).find(char(label.size()) + label + '\0'),
              std::string::npos);
    const auto v6Entries = ReadBack(v6);
    ASSERT_EQ(v6Entries.size(), 1u);
    EXPECT_EQ(v6Entries[0].address, IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(v6Entries[0].hostName, label + ".");
    EXPECT_EQ(v6Entries[0].port, 8080);

    // 0.0.0.0 is published by name: four labels "0", no address record.
    const Bytes any = MakeReply({Url("http://0.0.0.0/")});
    EXPECT_EQ(any[11], 0); // additional count
    const Bytes target = {1, '0', 1, '0', 1, '0', 1, '0', 0};
    EXPECT_NE(std::search(any.begin(), any.end(), target.begin(), target.end()), any.end());
}

// A port above 65535 cannot be published; it must not be cut to 16 bits (70000 would become 4464).
TEST(ServiceRepliesTest, PortAboveSixteenBitsIsRefused) {
    EXPECT_THROW(MakeReply({Url("http://10.1.2.3:70000/")}), InvalidPortNumber);
    const auto entries = ReadBack(MakeReply({Url("http://10.1.2.3:65535/")}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].port, 65535);
}

TEST(ServiceRepliesTest, OneHostTwiceGivesTwoSRVButOneAddressAndTTLRecords) {
    const Bytes reply =
        MakeReply({Url("http://10.1.2.3:1/", 1, 0, 4), Url("http://10.1.2.3:2/", 2, 5, 9)});
    EXPECT_EQ(reply[7], 2);  // answers
    EXPECT_EQ(reply[11], 3); // one A and two TTL records
    const auto entries = ReadBack(reply);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].port, 1);
    EXPECT_EQ(entries[1].port, 2);
    EXPECT_EQ(entries[1].weight, 5);
    // Both TTL records are owned by the one target: the smaller limit applies to both.
    EXPECT_EQ(entries[0].probeLimit, 4);
    EXPECT_EQ(entries[1].probeLimit, 4);
}

TEST(ServiceRepliesTest, SuffixEmptiesInventedHostNames) {
    const auto entries = ReadBack(MakeReply({Url("http://10.1.2.3/")}, "S", "beta."), "S", "beta.");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hostName, "");
}

// A stored relay list, written out by hand: SRV x._r.example -> relay.example port 80 with TTL 30,
// an A record for RELAY.example (case differs) and TTL records 0 and 7 for relay.example.
Bytes HandMadeRelayList(std::uint8_t flagsHigh = 0x84, std::uint8_t flagsLow = 0x00) {
    Bytes m = {0, 7, flagsHigh, flagsLow, 0, 1, 0, 1, 0, 0, 0, 3};
    // question: _r.example SRV IN
    const Bytes q = {2, '_', 'r', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 0, 33, 0, 1};
    m.insert(m.end(), q.begin(), q.end());
    // answer: owner pointer to the question name (offset 12), target relay + pointer to example.
    const Bytes srv = {0xC0, 12, 0, 33, 0,  1, 0,   0,   0,   30,  0,   14,   0,
                       3,    0,  9, 0,  80, 5, 'r', 'e', 'l', 'a', 'y', 0xC0, 15};
    m.insert(m.end(), srv.begin(), srv.end());
    const Bytes a = {5, 'R', 'E', 'L', 'A', 'Y', 0xC0, 15,  0, 1, 0,
                     1, 0,   0,   0,   60,  0,   4,    192, 0, 2, 7};
    m.insert(m.end(), a.begin(), a.end());
    for (std::uint8_t limit : {std::uint8_t{7}, std::uint8_t{0}}) {
        Bytes txt = {5, 'r', 'e', 'l', 'a', 'y', 0xC0, 15, 0, 16, 0, 1, 0, 0, 0, 0, 0, 12};
        const ConstData prefix = TarnelTTLRecordPrefix();
        txt.insert(txt.end(), prefix.begin(), prefix.end());
        txt.push_back(limit);
        m.insert(m.end(), txt.begin(), txt.end());
    }
    return m;
}

TEST(ServiceRepliesTest, HandMadeRelayListGivesSmallestTTLLimitWithZeroAsOne) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale pin(locale);
        const Bytes reply = HandMadeRelayList();
        const auto entries = MakeHostListFromServiceReply(
            ConstData("_r.EXAMPLE."), ConstData(""), ReplyView(reply), fixedNow,
            ResolveHostAddressesOrderingMode::IPV4ThenIPV6, nullptr);
        ASSERT_EQ(entries.size(), 1u) << locale;
        EXPECT_EQ(entries[0].hostName, "relay.example.");
        EXPECT_EQ(entries[0].address, IPAddressUnified(192, 0, 2, 7));
        EXPECT_EQ(entries[0].port, 80);
        EXPECT_EQ(entries[0].priority, 3);
        EXPECT_EQ(entries[0].weight, 9);
        EXPECT_EQ(entries[0].probeLimit, 1);
        // The SRV's 30 s, earlier than the A record's 60 s.
        EXPECT_EQ(entries[0].validUntil, fixedNow + TimeInterval::Second() * 30);
    }
    // An SRV owned by another name gives nothing.
    const Bytes reply = HandMadeRelayList();
    EXPECT_TRUE(MakeHostListFromServiceReply(
                    ConstData("_other.example"), ConstData(""), ReplyView(reply), fixedNow,
                    ResolveHostAddressesOrderingMode::IPV4ThenIPV6, nullptr)
                    .empty());
}

TEST(ServiceRepliesTest, TruncatedErrorOrQueryRepliesAreRefused) {
    const struct {
        std::uint8_t high, low;
    } bad[] = {{0x86, 0x00}, {0x84, 0x03}, {0x04, 0x00}, {0x84, 0x0F}};
    for (const auto& flags : bad) {
        const Bytes reply = HandMadeRelayList(flags.high, flags.low);
        EXPECT_THROW(ReadBack(reply, "_r.example"), BadDNSReply) << int(flags.high);
    }
}

TEST(ServiceRepliesTest, MalformedRepliesRaiseCodecErrorsNotPartialLists) {
    const Bytes whole = HandMadeRelayList();
    // Every cut of the message fails with a codec error (the counts promise more records).
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_ANY_THROW(ReadBack(cut, "_r.example")) << size;
    }
    Bytes looping = whole;
    looping[28] = 0xC0; // the SRV owner pointer now points at itself
    looping[29] = 28;
    EXPECT_THROW(ReadBack(looping, "_r.example"), BadDNSName);
}

TEST(ServiceRepliesTest, TargetsWithoutAddressesAreResolvedOrReportedUnresolved) {
    ServiceURL local = Url("http://localhost:7/", 4, 2);
    ServiceURL nowhere = Url("http://no-such-relay.invalid:9/");
    std::vector<std::uint8_t> storage(4096);
    Buffer out(Data(storage.data(), storage.size()));
    MakeDNSReplyFromServiceURLs(out, ConstData("S"), {nowhere, local}, defaultRelayPort,
                                ConstData(""), GetUTF8Encoding());
    std::set<std::string> unresolved;
    int checks = 0;
    const auto entries = MakeHostListFromServiceReply(
        ConstData("S"), ConstData(""), ConstData(storage.data(), out.Cursor()), Instant::Now(),
        ResolveHostAddressesOrderingMode::OnlyIPV4, unresolved, [&] { ++checks; });
    EXPECT_EQ(checks, 2);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].hostName, "localhost.");
    EXPECT_EQ(entries[0].port, 7);
    EXPECT_EQ(entries[0].probeLimit, 255);
    EXPECT_EQ(unresolved, std::set<std::string>{"no-such-relay"});

    struct Stop {};
    EXPECT_THROW(MakeHostListFromServiceReply(
                     ConstData("S"), ConstData(""), ConstData(storage.data(), out.Cursor()),
                     Instant::Now(), ResolveHostAddressesOrderingMode::OnlyIPV4,
                     [] { throw Stop(); }),
                 Stop);
}

// Targets left without addresses are resolved last service first; each resolved address gives an
// entry with the target text as host name and TTL limit 255.
TEST(ServiceRepliesTest, UnmatchedTargetsGoToTheResolverLastFirst) {
    std::vector<std::uint8_t> storage(4096);
    Buffer out(Data(storage.data(), storage.size()));
    MakeDNSReplyFromServiceURLs(out, ConstData("S"),
                                {Url("http://a.example:1/", 1, 0, 3), Url("http://B.example:2/")},
                                defaultRelayPort, ConstData(""), GetUTF8Encoding());
    std::vector<std::string> asked;
    std::set<std::string> unresolved;
    const auto entries = MakeHostListFromServiceReply(
        ConstData("S"), ConstData(""), ConstData(storage.data(), out.Cursor()), Instant::Now(),
        ResolveHostAddressesOrderingMode::IPV4ThenIPV6, unresolved, nullptr,
        [&](const UStringRef<UTF8>& name, ResolveHostAddressesOrderingMode) {
            asked.emplace_back(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits());
            if (asked.back() == "a.example.") return std::vector<IPAddressUnified>{};
            return std::vector<IPAddressUnified>{IPAddressUnified(192, 0, 2, 1),
                                                 IPAddressUnified(192, 0, 2, 2)};
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"B.example.", "a.example."}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].hostName, "B.example.");
    EXPECT_EQ(entries[1].address, IPAddressUnified(192, 0, 2, 2));
    EXPECT_EQ(entries[1].port, 2);
    EXPECT_EQ(entries[1].probeLimit, 255);
    EXPECT_EQ(unresolved, std::set<std::string>{"a"});
}

TEST(ServiceRepliesTest, InventedNamesAndShortWindows) {
    std::array<std::uint8_t, 64> out{};
    Data rest =
        WriteInventedNameComponent(Data(out.data(), out.size()), IPAddressUnified(10, 1, 2, 3));
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(rest.Start(), out.data() + 9);
    EXPECT_THROW(WriteInventedNameComponent(Data(out.data(), 39), IPAddressUnified(10, 1, 2, 3)),
                 DNSNameTooLong);
    EXPECT_EQ(ExtractNumericAddress(ConstData(" [::1] ")),
              IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(ExtractNumericAddress(ConstData("relay.example")).IsValid());

    std::vector<std::uint8_t> small(40);
    Buffer tooSmall(Data(small.data(), small.size()));
    EXPECT_ANY_THROW(MakeDNSReplyFromServiceURLs(tooSmall, ConstData("S"),
                                                 {Url("http://10.1.2.3/")}, defaultRelayPort,
                                                 ConstData(""), GetUTF8Encoding()));
}

} // namespace
