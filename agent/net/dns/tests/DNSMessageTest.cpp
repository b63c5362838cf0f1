#include "agent/net/dns/DNSMessage.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

ConstData View(const Bytes& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

// The name that starts at `offset` of `message`.
DNSName NameAt(const Bytes& message, std::size_t offset) {
    DNSCompressedName compressed;
    ConstData(message.data() + offset, message.data() + message.size()) >> compressed;
    return DNSName(compressed, View(message));
}

template <class E>
std::string MessageOf(const E& e) {
    return e.uwhat().begin() ? std::string(reinterpret_cast<const char*>(e.uwhat().begin()),
                                           e.uwhat().SizeInUnits())
                             : std::string();
}

TEST(DNSMessageHeaderTest, ReadsFieldsDropsReservedBitsAndRefusesShortInput) {
    const Bytes wire = {0x12, 0x34, 0x85, 0xF3, 0, 1, 0, 2, 0, 3, 0, 4};
    DNSMessageHeader header;
    const ConstData rest = View(wire) >> header;
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_EQ(header.identifier, 0x1234);
    EXPECT_TRUE(header.response);
    EXPECT_EQ(header.operationCode, 0);
    EXPECT_TRUE(header.authoritative);
    EXPECT_FALSE(header.truncated);
    EXPECT_TRUE(header.recursionDesired);
    EXPECT_TRUE(header.recursionAvailable);
    EXPECT_EQ(header.responseCode, 3);
    EXPECT_EQ(header.additionalCount, 4);

    std::array<std::uint8_t, 12> out{};
    (void)(Data(out.data(), out.size()) << header);
    EXPECT_EQ(out[3], 0xF3 & ~0x70); // bits 6-4 come out clear
    EXPECT_EQ(Bytes(out.begin(), out.end())[2], 0x85);

    const Bytes eleven(11, 0);
    EXPECT_THROW(View(eleven) >> header, BadDNSMessageHeader);
    EXPECT_THROW((void)(Data(out.data(), 11) << header), DNSMessageHeaderTooLong);
}

TEST(DNSCompressedNameTest, ExtentStopsAtRootOrPointerAndRefusesBadLengths) {
    struct Case {
        Bytes wire;
        long extent; // -1: BadDNSCompressedName
    };
    const std::vector<Case> cases = {
        {{1, 'x', 1, 'y', 0, 9}, 5},
        {{1, 'x', 0xC0, 0x00, 7}, 4},
        {{0}, 1},
        {{}, -1},
        {{1, 'x'}, -1},       // label with nothing after it
        {{1, 'x', 0xC0}, -1}, // half a pointer
        {{64, 0, 0, 0}, -1},  // length byte 64-191
        {{191, 0, 0, 0}, -1},
        {{3, 'a', 'b'}, -1}, // label past the end
    };
    for (const Case& c : cases) {
        DNSCompressedName name;
        if (c.extent < 0) {
            EXPECT_THROW(View(c.wire) >> name, BadDNSCompressedName) << c.wire.size();
        } else {
            const ConstData rest = View(c.wire) >> name;
            EXPECT_EQ(name.bytes.Size(), static_cast<std::uint32_t>(c.extent));
            EXPECT_EQ(rest.Start(), c.wire.data() + c.extent);
        }
    }
}

TEST(DNSNameTest, PointerLoopIsRefusedAfterTheLabelBoundNotFollowedForever) {
    // Label "a" at 0 followed by a pointer back to offset 0.
    const Bytes loop = {1, 'a', 0xC0, 0x00};
    const Bytes other = {1, 'a', 0xC0, 0x00};
    const DNSName a = NameAt(loop, 0);
    const DNSName b = NameAt(other, 0);
    try {
        (void)(a == b);
        FAIL() << "no exception";
    } catch (const BadDNSName& e) {
        EXPECT_EQ(MessageOf(e), "DNSName(): operator== ");
    }
    EXPECT_THROW((void)(a < b), BadDNSName);
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "a.";
    EXPECT_THROW((void)(a == ConstData(longText)), BadDNSName);
    EXPECT_FALSE(a == ConstData("a.a.a")); // the text runs out first
    std::array<std::uint8_t, 4096> out{};
    EXPECT_THROW((void)(Data(out.data(), out.size()) << a), BadDNSName);
    DNSNameCompressor compressor(out.data());
    EXPECT_THROW((void)compressor.Compress(Data(out.data(), out.size()), a, 256), BadDNSName);
    EXPECT_THROW((void)MakeString(a), BadDNSName);
}

TEST(DNSNameTest, PointerToPointerAndOutOfRangeOffsetsAreRefused) {
    const Bytes self = {0xC0, 0x00};
    EXPECT_THROW(NameAt(self, 0), BadDNSName);
    try {
        NameAt(self, 0);
    } catch (const BadDNSName& e) {
        EXPECT_EQ(MessageOf(e).rfind("DNSName(): *name >= uncompressedEnd, *name= 192", 0), 0u);
    }
    // The message bytes in the text are escaped, so any message gives a readable error.
    const Bytes beyond = {0xC0, 0x05};
    try {
        NameAt(beyond, 0);
        FAIL() << "no exception";
    } catch (const BadDNSName& e) {
        EXPECT_EQ(MessageOf(e), "DNSName(): offset >= message.Length(), theMessage = \\xc0\\x05");
        EXPECT_NE(std::string(e.what()), "");
    }
    // A label whose length runs past the message's end when reached through a pointer.
    const Bytes pastEnd = {0xC0, 0x02, 5, 'a'};
    EXPECT_THROW(NameAt(pastEnd, 0), BadDNSName);
}

// Error texts carry wire bytes; they must come out as the same readable message in any locale,
// never as a conversion failure in place of the name error.
TEST(DNSNameTest, ErrorTextsOfBinaryBytesAreTheSameUnderEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale pin(locale);
        const std::string label = std::string(63, 'a') + "\xE9";
        try {
            WriteDNSNameComponent(Data(), ConstData(label));
            FAIL() << locale;
        } catch (const BadDNSName& e) {
            EXPECT_EQ(MessageOf(e),
                      "WriteDNSNameComponent(): component length >= 64, component = " +
                          std::string(63, 'a') + "\\xe9")
                << locale;
            EXPECT_EQ(std::string(e.what()), MessageOf(e)) << locale;
        }
        const Bytes loopBack = {0xC0, 0x00};
        EXPECT_THROW(NameAt(loopBack, 0), BadDNSName) << locale;
    }
}

// A label that ends exactly at the message's end leaves no byte for the rest of the name: the
// walk must refuse it instead of reading behind the message.
TEST(DNSNameTest, LabelEndingAtTheMessageEndIsRefusedWhenWalked) {
    const Bytes message = {1, 'a'};
    const DNSName name(message.data(), View(message));
    EXPECT_EQ(name.HeadComponent(), ConstData("a"));
    EXPECT_THROW(name.TailComponents(), BadDNSName);
    EXPECT_THROW((void)MakeString(name), BadDNSName);
    // The same label followed by the root byte is a whole name.
    const Bytes whole = {1, 'a', 0};
    EXPECT_EQ(MakeString(DNSName(whole.data(), View(whole))), "a.");
}

TEST(DNSNameTest, TextComparisonIgnoresCaseAndAcceptsOneOrTwoTrailingDots) {
    const Bytes wire = {1, 'x', 1, 'y', 0};
    const DNSName name = NameAt(wire, 0);
    EXPECT_TRUE(name == ConstData("X.Y"));
    EXPECT_TRUE(name == ConstData("x.y"));
    EXPECT_TRUE(name == ConstData("x.y."));
    EXPECT_TRUE(name == ConstData("x.y.."));
    EXPECT_FALSE(name == ConstData("x.y..."));
    EXPECT_FALSE(name == ConstData("x.Y.z"));
    EXPECT_FALSE(name == ConstData("x"));
    EXPECT_FALSE(name == ConstData("x.yy"));
    EXPECT_FALSE(name == ConstData("x.")); // x followed by a dot and nothing of y
    EXPECT_EQ(MakeString(name), "x.y.");
    const Bytes root = {0};
    EXPECT_EQ(MakeString(NameAt(root, 0)), ".");
    EXPECT_TRUE(NameAt(root, 0) == ConstData("."));
}

TEST(DNSNameTest, EqualityAndOrderIgnoreCase) {
    const Bytes a = {1, 'A', 2, 'b', 'C', 0};
    const Bytes b = {1, 'a', 2, 'B', 'c', 0};
    const Bytes c = {1, 'a', 2, 'b', 'd', 0};
    EXPECT_TRUE(NameAt(a, 0) == NameAt(b, 0));
    EXPECT_FALSE(NameAt(a, 0) < NameAt(b, 0));
    EXPECT_FALSE(NameAt(b, 0) < NameAt(a, 0));
    EXPECT_TRUE(NameAt(a, 0) < NameAt(c, 0));
    EXPECT_FALSE(NameAt(a, 0) == NameAt(c, 0));
    const Bytes root = {0};
    EXPECT_TRUE(NameAt(root, 0) < NameAt(a, 0));
}

TEST(DNSNameWritingTest, LabelsUpTo63BytesAndDottedTexts) {
    std::array<std::uint8_t, 300> out{};
    const std::string label63(63, 'q');
    const std::string label64(64, 'q');
    Data rest = WriteDNSNameComponent(Data(out.data(), out.size()), ConstData(label63));
    EXPECT_EQ(rest.Start(), out.data() + 64);
    EXPECT_EQ(out[0], 63);
    EXPECT_THROW(WriteDNSNameComponent(Data(out.data(), out.size()), ConstData(label64)),
                 BadDNSName);
    EXPECT_THROW(WriteDNSNameComponent(Data(out.data(), 3), ConstData("abc")), DNSNameTooLong);

    for (const char* text : {"", "."}) {
        out.fill(0xEE);
        rest =
            WriteAbsoluteDNSName(Data(out.data(), out.size()), ConstData(std::string_view(text)));
        EXPECT_EQ(rest.Start(), out.data() + 1) << text;
        EXPECT_EQ(out[0], 0);
    }
    try {
        WriteAbsoluteDNSName(Data(out.data(), out.size()), ConstData("a..b"));
        FAIL();
    } catch (const BadDNSName& e) {
        EXPECT_EQ(MessageOf(e), "WriteAbsoluteDNSName(): component is empty for name = .b");
    }
    rest = WriteAbsoluteDNSName(Data(out.data(), out.size()), ConstData("a.b.."));
    EXPECT_EQ(rest.Start(), out.data() + 5);
    out.fill(0xEE);
    rest = WriteRelativeDNSName(Data(out.data(), out.size()), ConstData("a."));
    EXPECT_EQ(rest.Start(), out.data() + 2);
    EXPECT_EQ(out[2], 0xEE); // no root byte
    EXPECT_THROW(WriteRelativeDNSName(Data(out.data(), out.size()), ConstData(".a")), BadDNSName);
}

TEST(DNSNameCompressorTest, RepeatedNameBecomesPointerButNeverToOffset16384OrLater) {
    // Source names: x.y.z and W.Y.Z (case differs), then the same written again.
    Bytes source = {1, 'x', 1, 'y', 1, 'z', 0, 1, 'W', 1, 'Y', 1, 'Z', 0};
    std::vector<std::uint8_t> message(20000, 0);
    DNSNameCompressor compressor(message.data());
    Data out(message.data(), message.size());
    Data rest = compressor.Compress(out, NameAt(source, 0), 256);
    ASSERT_EQ(rest.Start(), message.data() + 7);
    rest = compressor.Compress(rest, NameAt(source, 7), 256);
    // w, then a pointer to the first name's label y at offset 2.
    EXPECT_EQ(rest.Start(), message.data() + 11);
    EXPECT_EQ(message[7], 1);
    EXPECT_EQ(message[9], 0xC0);
    EXPECT_EQ(message[10], 0x02);
    rest = compressor.Compress(rest, NameAt(source, 0), 256);
    EXPECT_EQ(rest.Start(), message.data() + 13);
    EXPECT_EQ(message[11], 0xC0);
    EXPECT_EQ(message[12], 0x00);

    // A new name written from offset 16384 on is written in full and never pointed to later.
    const Bytes far = {1, 'f', 1, 'g', 0};
    DNSNameCompressor farCompressor(message.data());
    Data at = Data(message.data() + 16384, message.data() + message.size());
    at = farCompressor.Compress(at, NameAt(far, 0), 256);
    EXPECT_EQ(at.Start(), message.data() + 16384 + 5);
    at = farCompressor.Compress(at, NameAt(far, 0), 256);
    EXPECT_EQ(at.Start(), message.data() + 16384 + 10);
    EXPECT_EQ(message[16384 + 5], 1);

    EXPECT_THROW(compressor.Compress(Data(message.data(), message.size()), NameAt(source, 0), 0),
                 BadDNSName);
    EXPECT_THROW(compressor.WriteCompressionPointer(Data(message.data(), 1), NameAt(source, 0)),
                 DNSNameTooLong);
}

TEST(DNSRecordTest, RecordsRoundTripAndRefuseShortData) {
    std::array<std::uint8_t, 128> message{};
    DNSNameCompressor compressor(message.data());
    const Bytes owner = {1, 's', 0};
    const Bytes payload = {1, 2, 3, 4};
    Data rest = WriteDNSRecord(Data(message.data(), message.size()), NameAt(owner, 0), 1, 1, 7,
                               View(payload), compressor);
    const ConstData written(message.data(), rest.Start());
    DNSRecord record;
    EXPECT_TRUE((written >> record).IsEmpty());
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(record.dnsClass, 1);
    EXPECT_EQ(record.timeToLive, 7u);
    EXPECT_EQ(record.data, View(payload));
    DNSIP4Or6AddressRecordData address;
    record.data >> address;
    EXPECT_EQ(address.address, IPAddressUnified(1, 2, 3, 4));

    Bytes longer(written.begin(), written.end());
    longer[longer.size() - 5] = 5; // data length beyond the bytes left
    EXPECT_THROW(View(longer) >> record, BadDNSRecord);
    EXPECT_THROW(WriteDNSRecord(Data(message.data(), 12), NameAt(owner, 0), 1, 1, 0, View(payload),
                                compressor),
                 DNSRecordTooLong);

    DNSIP4Or6AddressRecordData v6;
    v6.address = IPAddressUnified(true, true);
    EXPECT_THROW(View(payload) >> v6, BadDNSIP4Or6AddressRecordData);
    const Bytes five = {0, 1, 0, 2, 0};
    DNSServiceRecordData service;
    EXPECT_THROW(View(five) >> service, BadDNSServiceRecordData);
    const Bytes srv = {0, 1, 0, 2, 0xCC, 0xD7, 1, 't', 0};
    View(srv) >> service;
    EXPECT_EQ(service.priority, 1);
    EXPECT_EQ(service.weight, 2);
    EXPECT_EQ(service.port, 52439);
    EXPECT_EQ(service.target.bytes.Size(), 3u);
}

TEST(DNSTarnelTTLRecordDataTest, PrefixValueAndShortData) {
    Bytes data(TarnelTTLRecordPrefix().begin(), TarnelTTLRecordPrefix().end());
    ASSERT_EQ(data.size(), 11u);
    DNSTarnelTTLRecordData ttl;
    EXPECT_THROW(View(data) >> ttl, BadDNSTarnelTTLRecordData);
    data.push_back(200);
    View(data) >> ttl;
    EXPECT_EQ(ttl.value, 200);
    data[0] = 12;
    EXPECT_FALSE(StartsWithTarnelTTLRecord(View(data)));
    std::array<std::uint8_t, 12> out{};
    EXPECT_THROW((void)(Data(out.data(), 11) << ttl), DNSTarnelTTLRecordDataTooLong);
    (void)(Data(out.data(), 12) << ttl);
    EXPECT_TRUE(StartsWithTarnelTTLRecord(ConstData(out.data(), 12)));
}

TEST(NameToIPAddressesTest, TrailingDotIsIgnored) {
    const auto plain =
        NameToIPAddresses(UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>("127.0.0.1"),
                                           reinterpret_cast<const UTF8::Unit*>("127.0.0.1") + 9),
                          ResolveHostAddressesOrderingMode::OnlyIPV4);
    const auto dotted =
        NameToIPAddresses(UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>("127.0.0.1."),
                                           reinterpret_cast<const UTF8::Unit*>("127.0.0.1.") + 10),
                          ResolveHostAddressesOrderingMode::OnlyIPV4);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.front(), IPAddressUnified(127, 0, 0, 1));
    EXPECT_EQ(dotted.size(), plain.size());
}

} // namespace
