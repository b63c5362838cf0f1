// ICMP messages with their echo and error bodies, read and written as byte views in the manner of
// IP4Packet.h. The message readers consume the whole input.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

// Fewer than 4 bytes, or (verifying reader) a checksum that does not come out 0.
class BadICMPMessage : public DebuggableException {};
class ICMPMessageTooLong : public DebuggableException {};
class ICMPEchoTooShort : public DebuggableException {};
class ICMPEchoTooLong : public DebuggableException {};
class ICMPErrorTooShort : public DebuggableException {};

struct ICMPMessage {
    static constexpr std::uint8_t echoReply = 0;
    static constexpr std::uint8_t destinationUnreachable = 3;
    static constexpr std::uint8_t echoRequest = 8;
    static constexpr std::uint8_t timeExceeded = 11;
    static constexpr std::uint8_t echoRequestV6 = 128;

    ICMPMessage() = default;
    ICMPMessage(std::uint8_t type, std::uint8_t code, ConstData body)
        : type(type), code(code), body(body) {}
    // Reads the bytes with the verifying reader.
    explicit ICMPMessage(ConstData bytes);

    std::uint8_t type = 0;
    std::uint8_t code = 0;
    ConstData body; // everything after the 4-byte header
};

// Reads into the referred message without verifying the checksum.
struct ICMPMessageIgnoringChecksum {
    ICMPMessage& message;
};

struct ICMPEcho {
    std::uint16_t identifier = 0;
    std::uint16_t sequenceNumber = 0;
    ConstData payload;
};

// The body of a time-exceeded or unreachable message: the datagram it quotes.
struct ICMPError {
    ConstData quotedDatagram;
};

void operator>>(ConstData input, ICMPMessage& message);
void operator>>(ConstData input, ICMPMessageIgnoringChecksum message);
// An IPv4 echo request (type 8) gets its checksum; every other type goes out with 0 there, the
// system's ICMPv6 socket computing it for type 128.
Data operator<<(Data destination, const ICMPMessage& message);
void operator>>(ConstData body, ICMPEcho& echo);
Data operator<<(Data destination, const ICMPEcho& echo);
void operator>>(ConstData body, ICMPError& error);
