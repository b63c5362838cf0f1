// Big-endian 16-bit words at a byte pointer, for the packet codecs of this folder.
#pragma once

#include <cstdint>

inline std::uint16_t PacketWordAt(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline void PutPacketWordAt(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
}
