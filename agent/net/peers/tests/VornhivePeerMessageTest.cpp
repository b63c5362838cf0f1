// Peer datagrams byte for byte, their payloads read back (with the hashes that may name a cache
// file), and peer URLs.
#include "agent/net/peers/VornhivePeerMessage.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

#include <string>

TEST(VornhivePeerMessageTest, ADatagramHasItsGoldenBytes) {
    const std::string payload = PeerMessagePayloadText("0a1b", 100, 7, 12);
    EXPECT_EQ(payload, "0a1b,100,7,12,");
    const std::vector<std::uint8_t> datagram = BuildPeerDatagram(0x01020304, 3, payload);
    std::string expected = "ZELVH";
    expected += std::string("\x01\x02\x03\x04", 4);
    expected += std::string("\x00\x00\x00\x1d", 4);
    expected += std::string("\x00\x00\x00\x01", 4);
    expected += std::string("\x00\x00\x00\x0e", 4);
    expected += "3" + payload + "DONE";
    EXPECT_EQ(std::string(datagram.begin(), datagram.end()), expected);
    EXPECT_EQ(datagram.size(), 25u + 1 + payload.size());
    EXPECT_NO_THROW(BuildPeerDatagram(1, 4, std::string(512 - 26, 'a')));
    EXPECT_THROW(BuildPeerDatagram(1, 4, std::string(512 - 25, 'a')), DataTooSmall);
}

TEST(VornhivePeerMessageTest, PayloadsReadBackOrAreInvalid) {
    const struct {
        std::string text;
        bool valid;
        std::string hash;
        std::uint32_t priority;
        std::uint64_t clientId;
        std::uint32_t deploymentId;
    } cases[] = {
        {"0a1b,100,7,12,", true, "0a1b", 100, 7, 12},
        {"0a1b,100,7,", true, "0a1b", 100, 7, 0},
        {"0a1b,100,7,x,", true, "0a1b", 100, 7, 0},
        {"0a1b,100,18446744073709551615,4294967295,", true, "0a1b", 100, 18446744073709551615u,
         4294967295u},
        {std::string(128, 'F') + ",1,2,3,", true, std::string(128, 'F'), 1, 2, 3},
        {"0a1b,100", false, "", 0, 0, 0},
        {"0a1b,100,", false, "", 0, 0, 0},
        {"0a1b,4294967296,7,", false, "", 0, 0, 0},
        {"0a1b,,7,", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
        // A hash is also a file name in every peer's cache folder: only hexadecimal digits.
        {"../secret,100,7,0,", false, "", 0, 0, 0},
        {"/etc/passwd,100,7,0,", false, "", 0, 0, 0},
        {",100,7,0,", false, "", 0, 0, 0},
        {"0a 1b,100,7,0,", false, "", 0, 0, 0},
        {std::string(129, 'a') + ",1,2,3,", false, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const UDPPeerMessagePayload payload = ReadPeerMessage(c.text);
        EXPECT_EQ(payload.valid, c.valid);
        EXPECT_EQ(payload.hash, c.hash);
        EXPECT_EQ(payload.priority, c.priority);
        EXPECT_EQ(payload.clientId, c.clientId);
        EXPECT_EQ(payload.deploymentId, c.deploymentId);
    }
    std::string_view rest = "a,b";
    EXPECT_EQ(NextKey(rest), "a");
    EXPECT_EQ(rest, "b");
    EXPECT_THROW(NextKey(rest), UDPMessageException);
}

TEST(VornhivePeerMessageTest, PeerURLsBracketIPv6AndEncodeTheZone) {
    EXPECT_EQ(PeerDownloadURLText(UTextToIPAddress(U8("10.1.2.3")), 52311, "0a1b"),
              "https://10.1.2.3:52311/0a1b");
    EXPECT_EQ(PeerDownloadURLText(UTextToIPAddress(U8("2001:db8::1")), 52311, "0a1b"),
              "https://[2001:db8::1]:52311/0a1b");
    EXPECT_EQ(PeerDownloadURLText(UTextToIPAddress(U8("fe80::1%eth0")), 80, "ff"),
              "https://[fe80::1%25eth0]:80/ff");
}
