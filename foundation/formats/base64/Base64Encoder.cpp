// Base64 encoding, six bits per output character; the last group of a stream is zero-filled and
// padded so that the text is always a multiple of four characters long.
#include "foundation/formats/base64/Base64Encoder.h"

#include <algorithm>

namespace {

// Encodes whole groups of three bytes into four characters while both windows hold one; what
// the windows cannot take whole is left to the byte-wise loop.
void EncodeWholeGroups(ConstBuffer& in, Buffer& out) {
    const std::uint32_t groups = std::min(in.Size() / 3, out.RoomSize() / 4);
    const std::uint8_t* source = in.Cursor();
    std::uint8_t* target = out.Cursor();
    for (std::uint32_t i = 0; i < groups; ++i, source += 3, target += 4) {
        const std::uint32_t bits =
            (std::uint32_t{source[0]} << 16) | (std::uint32_t{source[1]} << 8) | source[2];
        target[0] = static_cast<std::uint8_t>(Base64Encoder::alphabet[bits >> 18]);
        target[1] = static_cast<std::uint8_t>(Base64Encoder::alphabet[(bits >> 12) & 0x3F]);
        target[2] = static_cast<std::uint8_t>(Base64Encoder::alphabet[(bits >> 6) & 0x3F]);
        target[3] = static_cast<std::uint8_t>(Base64Encoder::alphabet[bits & 0x3F]);
    }
    in.Skip(groups * 3);
    out.Advance(groups * 4);
}

} // namespace

void Base64Encoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
        if (pendingBits_ == 0) EncodeWholeGroups(in, out);
        while (pendingBits_ >= 6 && !out.IsFull())
            PutSixBits(out);
        if (pendingBits_ >= 6 || in.IsEmpty() || out.IsFull()) return;
        accumulator_ = (accumulator_ << 8) | in.Get();
        pendingBits_ += 8;
    }
}

void Base64Encoder::Flush(Buffer& out) {
    while (pendingBits_ >= 6 && !out.IsFull())
        PutSixBits(out);
    if (pendingBits_ > 0 && !out.IsFull()) {
        // 2 bits left are one byte's tail (two pads), 4 bits two bytes' tail (one pad).
        pendingPads_ = pendingBits_ == 2 ? 2 : 1;
        accumulator_ <<= 6 - pendingBits_;
        pendingBits_ = 6;
        PutSixBits(out);
    }
    while (pendingBits_ == 0 && pendingPads_ > 0 && !out.IsFull()) {
        out.Put(pad);
        --pendingPads_;
    }
}

void Base64Encoder::PutSixBits(Buffer& out) {
    pendingBits_ -= 6;
    out.Put(alphabet[(accumulator_ >> pendingBits_) & 0x3F]);
}
