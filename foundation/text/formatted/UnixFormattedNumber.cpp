// Numbers for display on this platform: the ASCII numeral and floating-point writers, transcoded
// to UTF-8.
#include "foundation/text/formatted/UnixFormattedNumber.h"

#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/transcoding/Transcoder.h"

namespace UnixPlatform {

// Writes a number as ASCII first and then transcodes it to UTF-8. The integer and floating-point
// overloads pass through FormattedAscii into the text overload, so the encoding is converted in
// one place.
AutoUString<UTF8> FormattedNumber(unsigned long long value) {
    return FormattedAscii(MakeAsciiDecimalNumeral64(value, 1));
}

AutoUString<UTF8> FormattedNumber(UStringRef<USAscii> text, std::uint32_t) {
    return Transcode<UTF8, USAscii>(text);
}

AutoUString<UTF8> FormattedNumber(long double value, long double resolution) {
    // Both arguments are narrowed to double before the digits are chosen, so extra long double
    // precision does not show.
    const FloatingPointText text =
        MakeAsciiFloatingPoint(static_cast<double>(value), static_cast<double>(resolution));
    return FormattedAscii(text);
}

AutoUString<UTF8> FormattedAscii(ConstData text) {
    return FormattedNumber(UStringRef<USAscii>(text.begin(), text.end()), 0);
}

} // namespace UnixPlatform
