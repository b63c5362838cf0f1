// Base64 encoding, six bits per output character; the last group of a stream is zero-filled and
// padded so that the text is always a multiple of four characters long.
#include "foundation/formats/base64/Base64Encoder.h"

void Base64Encoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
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
