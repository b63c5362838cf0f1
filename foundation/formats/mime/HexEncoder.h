// HexEncoder: the filter that writes bytes as lowercase hexadecimal text, two digits a byte, the
// high digit first. When the output window has room for one digit only, the high digit of the
// next byte is written and its low digit held until the next call or Flush.
#pragma once

#include "foundation/core/bytes/DataFilter.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>

class HexEncoder : public DataFilter {
public:
    // Drops a held digit; returns the encoder.
    DataFilter& operator()() {
        pending_ = 0;
        return *this;
    }

    void operator()(ConstBuffer& in, Buffer& out) override;
    bool Flushed() const override { return pending_ == 0; }
    void Flush(Buffer& out) override;
    using DataFilter::operator();

private:
    // The held low digit (a character), 0 when none.
    std::uint8_t pending_ = 0;
};

// The bytes as hexadecimal text, through a fresh encoder.
std::string HexEncode(ConstData bytes);
AutoUString<UTF8> HexEncodeU(ConstData bytes);
