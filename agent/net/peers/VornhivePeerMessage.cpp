// Building and reading peer datagrams and their payloads.
#include "agent/net/peers/VornhivePeerMessage.h"

#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>

namespace {

constexpr std::size_t maximumHashDigits = 128;

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

ConstData BytesOf(std::string_view text) {
    return ConstData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string PeerMessagePayloadText(std::string_view hash, std::uint32_t priority,
                                   std::uint64_t clientId, std::uint32_t deploymentId) {
    return std::string(hash) + "," + std::to_string(priority) + "," + std::to_string(clientId) +
           "," + std::to_string(deploymentId) + ",";
}

std::vector<std::uint8_t> BuildPeerDatagram(std::uint32_t messageId, std::uint32_t kind,
                                            std::string_view payload) {
    const std::string kindText = std::to_string(kind);
    if (25 + kindText.size() + payload.size() > peerDatagramCapacity) throw DataTooSmall();
    std::vector<std::uint8_t> out;
    PutText(out, "ZELVH");
    PutWord(out, messageId);
    PutWord(out, peerCommandType);
    PutWord(out, static_cast<std::uint32_t>(kindText.size()));
    PutWord(out, static_cast<std::uint32_t>(payload.size()));
    PutText(out, kindText);
    PutText(out, payload);
    PutText(out, "DONE");
    return out;
}

std::string_view NextKey(std::string_view& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) throw UDPMessageException();
    const std::string_view field = text.substr(0, comma);
    text.remove_prefix(comma + 1);
    return field;
}

bool IsPeerHash(std::string_view hash) {
    return !hash.empty() && hash.size() <= maximumHashDigits &&
           std::all_of(hash.begin(), hash.end(), IsHexDigit);
}

UDPPeerMessagePayload ReadPeerMessage(std::string_view text) {
    UDPPeerMessagePayload payload;
    try {
        const std::string_view hash = NextKey(text);
        // The hash names a file in every peer's cache folder: only digits reach a path.
        if (!IsPeerHash(hash)) return {};
        const std::uint32_t priority = ReadAsciiDecimalNumeral(BytesOf(NextKey(text)));
        const std::uint64_t clientId = ReadAsciiDecimalNumeral64(BytesOf(NextKey(text)));
        payload.hash = std::string(hash);
        payload.priority = priority;
        payload.clientId = clientId;
    } catch (...) {
        return {};
    }
    payload.valid = true;
    try {
        payload.deploymentId = ReadAsciiDecimalNumeral(BytesOf(NextKey(text)));
    } catch (...) {
        payload.deploymentId = 0;
    }
    return payload;
}

std::string PeerDownloadURLText(const IPAddressUnified& address, std::uint16_t port,
                                std::string_view hash) {
    std::string host = MakeString(
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false));
    if (address.isIPV6()) {
        const ConstData zone = address.Zone();
        if (zone.Size() > 0)
            host += "%25" + std::string(reinterpret_cast<const char*>(zone.Start()), zone.Size());
        host = "[" + host + "]";
    }
    return "https://" + host + ":" + std::to_string(port) + "/" + std::string(hash);
}
