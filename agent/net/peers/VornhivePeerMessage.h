// The peer datagram of download sharing: "ZELVH", a random message id, command 29, the lengths
// K and P, the kind in K decimal digits, a payload of P bytes and "DONE" (numbers 32-bit,
// big-endian). The payload is "{hash},{priority},{clientId},{deploymentId},". Also the form of
// the URL a peer serves a file under.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t peerCommandType = 29;
inline constexpr std::size_t peerDatagramCapacity = 512;

// A payload field lacks its comma.
class UDPMessageException : public DebuggableException {};
// A datagram does not fit its 512 bytes.
class DataTooSmall : public DebuggableException {};

// A read payload; an unreadable one is empty and not valid.
struct UDPPeerMessagePayload {
    std::string hash;
    std::uint32_t priority = 0;
    std::uint64_t clientId = 0;
    std::uint32_t deploymentId = 0;
    bool valid = false;
};

// "{hash},{priority},{clientId},{deploymentId},".
std::string PeerMessagePayloadText(std::string_view hash, std::uint32_t priority,
                                   std::uint64_t clientId, std::uint32_t deploymentId);
// The whole datagram; DataTooSmall when it would pass 512 bytes.
std::vector<std::uint8_t> BuildPeerDatagram(std::uint32_t messageId, std::uint32_t kind,
                                            std::string_view payload);

// The field before the next comma; `text` moves past the comma. UDPMessageException when none is
// left.
std::string_view NextKey(std::string_view& text);
// Reads the four fields; the deployment id is optional (0 when missing or not a number). A hash
// that is not 1 to 128 hexadecimal digits, a priority that is no 32-bit number or a client id
// that is no 64-bit number gives the empty, invalid payload. Never throws.
UDPPeerMessagePayload ReadPeerMessage(std::string_view text);
// The hash names a file of the peer cache: 1 to 128 hexadecimal digits, nothing else.
bool IsPeerHash(std::string_view hash);

// "https://{address}:{port}/{hash}"; an IPv6 address in brackets, its zone after "%25".
std::string PeerDownloadURLText(const IPAddressUnified& address, std::uint16_t port,
                                std::string_view hash);
