// Base64 decoding: six bits in per alphabet character, a byte out whenever eight are pending.
#include "foundation/formats/base64/Base64Decoder.h"

#include "foundation/core/bytes/Ascii.h"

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

void Base64Decoder::operator()(ConstBuffer& in, Buffer& out) {
    while (!in.IsEmpty() && !out.IsFull()) {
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
