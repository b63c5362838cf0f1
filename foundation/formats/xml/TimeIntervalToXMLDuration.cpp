// TimeIntervalToXMLDurationHelper.
#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"

#include "foundation/text/numerals/Numeral.h"

#include <cstdint>

void TimeIntervalToXMLDurationHelper(AutoUString<UTF8>& out, TimeInterval& remaining,
                                     const TimeInterval& unit, const UStringRef<UTF8>& letter) {
    if (unit <= TimeInterval::Zero() || remaining < unit) return;
    // Both are positive here, so the quotient and remainder are those of the magnitudes; the
    // quotient is written whole, whatever its width.
    const auto count = static_cast<std::uint64_t>(remaining.Microseconds()) /
                       static_cast<std::uint64_t>(unit.Microseconds());
    const Numeral numeral(count);
    const ConstData digits = numeral.Text();
    out += UStringRef<UTF8>(digits.begin(), digits.end());
    out += letter;
    remaining = TimeInterval(remaining.Microseconds() % unit.Microseconds());
}
