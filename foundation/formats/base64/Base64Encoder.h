// Base64Encoder: a streaming filter that turns bytes into Base64 text (the standard alphabet and
// "=" padding of RFC 4648, section 4). It never breaks lines: callers that need wrapped text wrap
// its output themselves.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/DataFilter.h"

#include <cstdint>

class Base64Encoder : public DataFilter {
public:
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char pad = '=';

    using DataFilter::operator();
    // Encodes input while the output has room; input bytes are taken only when there is room
    // for output, so nothing is lost when the window fills.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // True when no bits and no padding remain to be written.
    bool Flushed() const override { return pendingBits_ == 0 && pendingPads_ == 0; }
    // Writes the last group, zero-filled, and its padding, as far as the room allows; call until
    // Flushed().
    void Flush(Buffer& out) override;

private:
    // Writes the character of the highest six pending bits.
    void PutSixBits(Buffer& out);

    std::uint32_t accumulator_ = 0;
    std::uint8_t pendingBits_ = 0;
    // "=" characters still owed after the last group was written into a full window.
    std::uint8_t pendingPads_ = 0;
};
