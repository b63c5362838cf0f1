// The hex-pair decoding filter.
#include "foundation/formats/url/HexDecoder.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/streams/DataFilterer.h"

namespace {

std::uint8_t TakeHexDigit(ConstBuffer& in) {
    const std::uint8_t digit = in.Get();
    if (!Ascii::HexDigits().Contains(digit)) throw InvalidHexDigit();
    return digit;
}

} // namespace

DataFilter& HexDecoder::operator()() {
    pending_ = 0;
    return *this;
}

void HexDecoder::operator()(ConstBuffer& in, Buffer& out) {
    // Zero can mark "none pending" because the digit is kept as its ASCII code, not its value: a
    // '0' is stored as 0x30.
    if (pending_ == 0 && !in.IsEmpty()) pending_ = TakeHexDigit(in);
    while (pending_ != 0 && !out.IsFull() && !in.IsEmpty()) {
        const std::uint8_t second = TakeHexDigit(in);
        out.Put(HexPairValue(pending_, second));
        // Reads ahead even when that Put filled `out`, so the loop may stop with a digit held. The
        // next call starts from it, and Flush rejects it if no partner ever comes.
        pending_ = in.IsEmpty() ? 0 : TakeHexDigit(in);
    }
}

void HexDecoder::Flush(Buffer&) {
    if (pending_ != 0) throw InvalidHexDigit();
}

std::uint8_t HexPairValue(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint8_t>(Ascii::HexDigitValue(high) << 4 | Ascii::HexDigitValue(low));
}

std::string HexDecode(ConstData hex) {
    HexDecoder decoder;
    return ApplyFilter(hex, decoder);
}
