// URLDecoder: the streaming filter that turns percent escapes back into bytes. A '%' followed by
// two hex digits (either case) becomes the byte they denote; everything else, including a '%'
// that is not followed by two hex digits and '+', is copied unchanged. The filter can stop and
// resume at any byte on either side.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/DataFilter.h"

#include <cstdint>

class URLDecoder : public DataFilter {
public:
    using DataFilter::operator();
    // Decodes from `in` into `out` until `in` is empty or `out` is full. Every write is tested
    // for room, so any output window, even a full one, is safe to pass.
    void operator()(ConstBuffer& in, Buffer& out) override;
    bool Flushed() const override { return state_ == plain; }
    // Writes the bytes of an escape cut short by the end of the input ("a%4" keeps "%4"), as
    // far as `out` has room.
    void Flush(Buffer& out) override;

    // Whether `p` (before `end`) starts an escape: '%' followed by two hex digits.
    static bool IsEscapeAt(const std::uint8_t* p, const std::uint8_t* end);
    // The byte the escape at `p` stands for; only for positions where IsEscapeAt holds.
    static std::uint8_t EscapedByteAt(const std::uint8_t* p);

private:
    enum State : std::uint32_t {
        plain = 0,       // copying bytes
        percentRead = 1, // a '%' was read
        digitRead = 2,   // a '%' and one hex digit were read
        digitOwed = 3,   // the '%' of a broken escape was written; its held digit is owed
    };

    std::uint32_t state_ = plain;
    std::uint8_t held_ = 0;
};
