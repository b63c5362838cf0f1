// Shared helpers of the checksum tests: a bit-at-a-time reference check to compare the table
// driven receivers with, and a receiver fed a text in pieces.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The register after feeding `bytes` one bit at a time, most significant bit first, into a
// `width`-bit register preset to `initial`; masked to the width.
inline std::uint32_t BitwiseCRC(std::string_view bytes, std::uint32_t width,
                                std::uint32_t polynomial, std::uint32_t initial) {
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    const std::uint64_t topBit = std::uint64_t{1} << (width - 1);
    std::uint64_t crc = initial;
    for (unsigned char byte : bytes) {
        crc ^= std::uint64_t{byte} << (width - 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & topBit) ? (crc << 1) ^ polynomial : crc << 1) & mask;
    }
    return static_cast<std::uint32_t>(crc);
}

// Pseudo-random bytes from a fixed seed, so that failures repeat.
inline std::string SampleBytes(std::size_t length, std::uint32_t seed = 12345) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245U + 12345U;
        bytes.push_back(static_cast<char>(seed >> 16));
    }
    return bytes;
}

// The receiver's register after Start, one Receive per piece and ReceiveEnd.
template <class Receiver>
std::uint32_t RegisterAfter(Receiver& receiver, const std::vector<std::string_view>& pieces) {
    receiver.Start();
    for (std::string_view piece : pieces)
        receiver.Receive(ConstData(piece));
    receiver.ReceiveEnd();
    return receiver.Register();
}
