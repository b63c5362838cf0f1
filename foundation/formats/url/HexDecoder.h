// HexDecoder: the streaming filter that turns pairs of hexadecimal digits into bytes ("48656c"
// into "Hel"), as hash values given in hex are read. Every input byte must be a hex digit (no
// white space is skipped) and the input must hold an even number of them.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/DataFilter.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>
#include <string>

// Hex input held a byte that is not a hex digit, or an odd number of digits.
class InvalidHexDigit : public DebuggableException {};

class HexDecoder : public DataFilter {
public:
    // Forgets a pending digit and returns the decoder as a filter, ready for a new stream.
    DataFilter& operator()();

    using DataFilter::operator();
    // Decodes digit pairs from `in` into `out` while both allow; a digit whose partner has not
    // arrived yet stays pending for the next call. Throws InvalidHexDigit at the first byte that
    // is not a hex digit.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // True when no digit is pending.
    bool Flushed() const override { return pending_ == 0; }
    // Throws InvalidHexDigit when a digit is pending (an odd number of digits).
    void Flush(Buffer& out) override;

private:
    // The first digit of a pair; 0 when none is pending.
    std::uint8_t pending_ = 0;
};

// The byte whose high and low four bits are the values of two hex digits.
std::uint8_t HexPairValue(std::uint8_t high, std::uint8_t low);

// The bytes that the digit pairs of `hex` denote. Throws InvalidHexDigit.
std::string HexDecode(ConstData hex);
