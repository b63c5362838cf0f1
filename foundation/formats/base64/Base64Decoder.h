// Base64Decoder: a lenient streaming filter from Base64 text to bytes. Every byte outside the
// standard alphabet (white space, line breaks, "=" and anything else) is skipped wherever it
// appears, so decoding never fails; bits of an incomplete last group are dropped.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/DataFilter.h"

#include <array>
#include <cstdint>

class Base64Decoder : public DataFilter {
public:
    // Marks a byte that is no Base64 character in characterValues.
    static constexpr std::uint8_t notBase64 = 255;
    // The six-bit value of each byte: A-Z 0-25, a-z 26-51, 0-9 52-61, '+' 62, '/' 63, every
    // other byte notBase64.
    static const std::array<std::uint8_t, 256> characterValues;

    using DataFilter::operator();
    // Consumes input while the output has room for the byte the next character may complete.
    void operator()(ConstBuffer& in, Buffer& out) override;

    // Self-check of characterValues against the alphabet.
    static bool TableIsCorrect();

private:
    std::uint32_t accumulator_ = 0;
    std::uint8_t pendingBits_ = 0;
};
