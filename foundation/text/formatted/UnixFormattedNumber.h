// UnixPlatform::FormattedNumber: numbers rendered for display. This platform applies no locale:
// plain ASCII digits, no grouping, no locale decimal separator, no padding, handed over as UTF-8.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

namespace UnixPlatform {

// The decimal digits of `value` (at least one, no sign).
AutoUString<UTF8> FormattedNumber(unsigned long long value);

// `text`, a number already written in ASCII, as UTF-8. `presentation` describes how other
// platforms lay the number out; it is ignored here. Throws InvalidTextEncoding for a byte of 0x80
// or above.
AutoUString<UTF8> FormattedNumber(UStringRef<USAscii> text, std::uint32_t presentation);

// ASCII text that a numeral or time writer produced, as UTF-8. Throws InvalidTextEncoding for a
// byte of 0x80 or above.
AutoUString<UTF8> FormattedAscii(ConstData text);

// `value` written with the digits that `resolution` justifies (MakeAsciiFloatingPoint), as UTF-8.
AutoUString<UTF8> FormattedNumber(long double value, long double resolution);

} // namespace UnixPlatform
