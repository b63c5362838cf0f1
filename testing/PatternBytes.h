// Test payloads: bytes from a xorshift generator, which do not repeat at any short period, so
// that a transfer resumed or shared at the wrong offset shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string PatternBytes(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
    return bytes;
}
