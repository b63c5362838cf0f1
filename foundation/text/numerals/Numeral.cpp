// The digit loops of Numeral: digits are written from the end of the area towards its start, the
// sign and a length byte just in front of them.
#include "foundation/text/numerals/Numeral.h"

#include "foundation/core/bytes/Ascii.h"

#include <bit>

namespace {

// Writes the digits of `value` backwards ending at `area[start]`, moving `start` to the first of
// them; zero gives one digit. A radix that is a power of two takes digits by mask and shift.
template <class U>
void WriteDigits(std::uint8_t* area, std::uint32_t& start, U value, std::uint32_t radix) {
    if (std::has_single_bit(radix)) {
        const U mask = radix - 1;
        const int shift = std::countr_zero(radix);
        do {
            area[--start] = Numeral::Digit(static_cast<std::uint32_t>(value & mask));
            value >>= shift;
        } while (value != 0);
        return;
    }
    do {
        area[--start] = Numeral::Digit(static_cast<std::uint32_t>(value % radix));
        value /= radix;
    } while (value != 0);
}

} // namespace

std::uint8_t Numeral::Digit(std::uint32_t value) {
    return Ascii::HexDigit(value);
}

void Numeral::CheckRadix(std::uint32_t radix) {
    if (radix < 2 || radix > 36) throw NumeralRadixOutOfRange();
}

void Numeral::MakeDigits(std::uint32_t value, std::uint32_t radix) {
    WriteDigits(area_, start_, value, radix);
}

void Numeral::MakeDigits64(std::uint64_t value, std::uint32_t radix) {
    WriteDigits(area_, start_, value, radix);
}

void Numeral::PadTo(std::uint32_t digits) {
    if (digits > maximumDigits) throw NumeralPaddingTooLong();
    while (DigitCount() < digits)
        area_[--start_] = '0';
    WriteFrontMatter();
}

void Numeral::WriteFrontMatter() {
    if (negative_) area_[start_ - 1] = '-';
    const std::uint32_t textStart = TextStart();
    area_[textStart - 1] = static_cast<std::uint8_t>(areaSize - textStart);
}

ConstData Numeral::Text() const {
    return ConstData(area_ + TextStart(), area_ + areaSize);
}

AutoUString<USAscii> Numeral::MakeUSAsciiString() const {
    const ConstData text = Text();
    return MakeUString(UStringRef<USAscii>(text.begin(), text.end()));
}

AutoUString<UTF8> Numeral::MakeAutoUTF8String() const {
    const ConstData text = Text();
    return MakeUString(UStringRef<UTF8>(text.begin(), text.end()));
}
