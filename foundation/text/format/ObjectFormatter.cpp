// Integers as decimal text, by the ASCII numeral writers (ASCII digits are UTF-8 as they stand).
#include "foundation/text/format/ObjectFormatter.h"

#include "foundation/text/numerals/AsciiNumerals.h"

namespace {

AutoUString<UTF8> AsUTF8(ConstData digits) {
    return MakeUString(UStringRef<UTF8>(digits.begin(), digits.end()));
}

} // namespace

AutoUString<UTF8> FormattedSignedDecimal(std::int64_t value) {
    return AsUTF8(MakeAsciiSignedDecimalNumeral64(value, 1));
}

AutoUString<UTF8> FormattedUnsignedDecimal(std::uint64_t value) {
    return AsUTF8(MakeAsciiDecimalNumeral64(value, 1));
}
