#include "agent/net/icmp/ICMPMessage.h"

#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/icmp/WireWords.h"

namespace {
constexpr std::uint32_t icmpHeaderSize = 4;
constexpr std::uint32_t echoHeaderSize = 4;
constexpr std::uint32_t errorPrefixSize = 4;
} // namespace

ICMPMessage::ICMPMessage(ConstData bytes) {
    bytes >> *this;
}

void operator>>(ConstData input, ICMPMessage& message) {
    if (IP4Checksum(input) != 0) throw BadICMPMessage();
    input >> ICMPMessageIgnoringChecksum{message};
}

void operator>>(ConstData input, ICMPMessageIgnoringChecksum reader) {
    if (input.Size() < icmpHeaderSize) throw BadICMPMessage();
    const std::uint8_t* at = input.begin();
    reader.message.type = at[0];
    reader.message.code = at[1];
    reader.message.body = ConstData(at + icmpHeaderSize, input.end());
}

Data operator<<(Data destination, const ICMPMessage& message) {
    const std::uint32_t size = icmpHeaderSize + message.body.Size();
    if (destination.Size() < size) throw ICMPMessageTooLong();
    std::uint8_t* at = destination.begin();
    at[0] = message.type;
    at[1] = message.code;
    PutPacketWordAt(at + 2, 0);
    const Data rest = Data(at + icmpHeaderSize, destination.end()) << message.body;
    if (message.type == ICMPMessage::echoRequest)
        PutPacketWordAt(at + 2, IP4Checksum(ConstData(at, size)));
    return rest;
}

void operator>>(ConstData body, ICMPEcho& echo) {
    if (body.Size() < echoHeaderSize) throw ICMPEchoTooShort();
    echo.identifier = PacketWordAt(body.begin());
    echo.sequenceNumber = PacketWordAt(body.begin() + 2);
    echo.payload = ConstData(body.begin() + echoHeaderSize, body.end());
}

Data operator<<(Data destination, const ICMPEcho& echo) {
    if (destination.Size() < echoHeaderSize + echo.payload.Size()) throw ICMPEchoTooLong();
    PutPacketWordAt(destination.begin(), echo.identifier);
    PutPacketWordAt(destination.begin() + 2, echo.sequenceNumber);
    return Data(destination.begin() + echoHeaderSize, destination.end()) << echo.payload;
}

void operator>>(ConstData body, ICMPError& error) {
    if (body.Size() < errorPrefixSize) throw ICMPErrorTooShort();
    error.quotedDatagram = ConstData(body.begin() + errorPrefixSize, body.end());
}
