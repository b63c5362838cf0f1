// IPv4 headers and packets as byte views: a reader `input >> value` takes the value from the front
// of the input and returns the rest; a writer `destination << value` puts it at the front and
// returns the rest of the destination. Options and payloads are views into the input; nothing is
// copied or allocated. Every integer on the wire is big-endian.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>

// Too short, not version 4, a header length below 20 or beyond the input, or (verifying reader) a
// header checksum that does not come out 0.
class BadIP4Packet : public DebuggableException {};
// The input is shorter than the total length, or the destination too short for what is written.
class IP4PacketTooLong : public DebuggableException {};

// The Internet checksum: the one's complement of the one's-complement sum of the big-endian
// 16-bit words; an odd last byte is the high byte of a word. Over bytes that hold their own
// correct checksum it is 0.
std::uint16_t IP4Checksum(ConstData range);

struct IP4Header {
    std::uint8_t typeOfService = 0;
    std::uint16_t totalLength = 0;
    std::uint16_t identification = 0;
    bool dontFragment = false;
    bool moreFragments = false;
    std::uint16_t fragmentOffset = 0; // 13 bits used
    std::uint8_t timeToLive = 0;
    std::uint8_t protocol = 0;
    IPAddressUnified source;
    IPAddressUnified destination;
    ConstData options;

    // The option area can hold at most this many bytes (the header length field counts words).
    static constexpr unsigned long maximumOptionSize = 40;

    // 20 + the option bytes + their padding.
    unsigned long HeaderSize() const;
    // Zero bytes after the options up to a multiple of 4.
    unsigned long OptionPaddingSize() const;
};

struct IP4Packet {
    IP4Header header;
    ConstData payload;

    // The header's total length becomes HeaderSize() + the payload length (16 bits).
    void SetTotalLength();
};

// Reads into the referred packet without the total length or the checksum: the payload runs to
// the end of the input. For raw-socket input and the truncated datagrams ICMP errors quote.
struct IP4PacketIgnoringLength {
    IP4Packet& packet;
};

// Returns the input after the options.
ConstData operator>>(ConstData input, IP4Header& header);
// Raises IP4PacketTooLong when the destination is shorter than the header, or when the options
// exceed the 40 bytes the header length can express. Returns the destination after the padding.
Data operator<<(Data destination, const IP4Header& header);
// Verifies the header checksum and the total length; returns the input after the total length.
ConstData operator>>(ConstData input, IP4Packet& packet);
void operator>>(ConstData input, const IP4PacketIgnoringLength& packet);
// The caller sets the total length first (SetTotalLength).
Data operator<<(Data destination, const IP4Packet& packet);
