// Base64 decoding: six bits in per alphabet character, a byte out whenever eight are pending.
#include "foundation/formats/base64/Base64Decoder.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>

namespace {

constexpr std::array<std::uint8_t, 256> MakeCharacterValues() {
    std::array<std::uint8_t, 256> values{};
    values.fill(Base64Decoder::notBase64);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t value = 0; value < 64; ++value)
        values[static_cast<std::uint8_t>(alphabet[value])] = value;
    return values;
}

} // namespace

constexpr std::array<std::uint8_t, 256> Base64Decoder::characterValues = MakeCharacterValues();

namespace {

// Decodes runs of four alphabet characters into three bytes while both windows hold a whole
// group and nothing is pending; stops at the first group holding any other byte, which the
// character-wise loop then handles.
void DecodeWholeGroups(ConstBuffer& in, Buffer& out) {
    const std::uint32_t groups = std::min(in.Size() / 4, out.RoomSize() / 3);
    const std::uint8_t* source = in.Cursor();
    std::uint8_t* target = out.Cursor();
    std::uint32_t done = 0;
    for (; done < groups; ++done, source += 4, target += 3) {
        const auto& values = Base64Decoder::characterValues;
        const std::uint32_t a = values[source[0]], b = values[source[1]], c = values[source[2]],
                            d = values[source[3]];
        // Values of the alphabet fit in six bits; notBase64 does not.
        if (((a | b | c | d) & 0xC0) != 0) break;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        target[0] = static_cast<std::uint8_t>(bits >> 16);
        target[1] = static_cast<std::uint8_t>(bits >> 8);
        target[2] = static_cast<std::uint8_t>(bits);
    }
    in.Skip(done * 4);
    out.Advance(done * 3);
}

} // namespace

void Base64Decoder::operator()(ConstBuffer& in, Buffer& out) {
    while (!in.IsEmpty() && !out.IsFull()) {
        if (pendingBits_ == 0) {
            DecodeWholeGroups(in, out);
            if (in.IsEmpty() || out.IsFull()) return;
        }
        const std::uint8_t value = characterValues[in.Get()];
        if (value == notBase64) continue;
        accumulator_ = (accumulator_ << 6) | value;
        pendingBits_ += 6;
        if (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            out.Put(static_cast<std::uint8_t>(accumulator_ >> pendingBits_));
        }
    }
}

bool Base64Decoder::TableIsCorrect() {
    // Walks the byte values in order and counts the letters and digits seen, which gives each
    // one's expected value independently of the alphabet string.
    std::uint32_t upper = 0, lower = 0, digits = 0;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        const std::uint8_t value = characterValues[byte];
        std::uint32_t expected = notBase64;
        if (Ascii::UppercaseAlphabet().Contains(static_cast<std::uint8_t>(byte)))
            expected = upper++;
        else if (Ascii::LowercaseAlphabet().Contains(static_cast<std::uint8_t>(byte)))
            expected = 26 + lower++;
        else if (Ascii::Numeric().Contains(static_cast<std::uint8_t>(byte)))
            expected = 52 + digits++;
        else if (byte == '+')
            expected = 62;
        else if (byte == '/')
            expected = 63;
        if (value != expected) return false;
    }
    return upper == 26 && lower == 26 && digits == 10;
}
