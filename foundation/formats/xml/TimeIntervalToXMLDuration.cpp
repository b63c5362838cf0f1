// The duration writer over TimeIntervalToXMLDurationHelper, and the sum of the parts that
// XMLDurationParser reads.
#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"

#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/numerals/Numeral.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr auto durationSecond = static_cast<std::uint64_t>(TimeInterval::Second().Microseconds());

void AppendDurationDigits(AutoUString<UTF8>& out, std::uint64_t value,
                          std::uint32_t minimumDigits = 1) {
    const auto numeral = MakeAsciiDecimalNumeral64(value, minimumDigits);
    const ConstData digits = numeral.Bytes();
    out += UStringRef<UTF8>(digits.begin(), digits.end());
}

// total += count * unit, refusing a total above `limit`.
void AddPart(std::uint64_t& total, const NullOr<std::uint32_t>& count, std::uint64_t unit,
             std::uint64_t limit) {
    if (!count) return;
    const std::uint64_t part = std::uint64_t{*count} * unit;
    if (part / unit != *count || part > limit - total) throw XMLDurationOverflow();
    total += part;
}

} // namespace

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

AutoUString<UTF8> TimeIntervalToXMLDuration(TimeInterval interval) {
    AutoUString<UTF8> out;
    if (interval == TimeInterval::Zero()) {
        out += U8("PT0S");
        return out;
    }
    const std::int64_t count = interval.Microseconds();
    // The magnitude as an unsigned count, so that the most negative interval has one too.
    const std::uint64_t magnitude =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (count < 0) out += U8("-");
    out += U8("P");
    const auto day = static_cast<std::uint64_t>(TimeInterval::Day().Microseconds());
    if (magnitude >= day) {
        AppendDurationDigits(out, magnitude / day);
        out += U8("D");
    }
    // Less than a day is left, which fits an interval whatever the sign was.
    TimeInterval remaining(static_cast<std::int64_t>(magnitude % day));
    if (remaining == TimeInterval::Zero()) return out;
    out += U8("T");
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute() * 60, U8("H"));
    TimeIntervalToXMLDurationHelper(out, remaining, TimeInterval::Minute(), U8("M"));
    if (remaining == TimeInterval::Zero()) return out;
    const auto rest = static_cast<std::uint64_t>(remaining.Microseconds());
    AppendDurationDigits(out, rest / durationSecond);
    if (rest % durationSecond != 0) {
        out += U8(".");
        AppendDurationDigits(out, rest % durationSecond, 6);
    }
    out += U8("S");
    return out;
}

TimeInterval XMLDurationToTimeInterval(const UStringRef<UTF8>& text) {
    XMLDurationParser parser;
    parser.ParseDuration(
        std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()));
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = parser.IsNegative() ? largest + 1 : largest;
    std::uint64_t total = 0;
    AddPart(total, parser.Days(), static_cast<std::uint64_t>(TimeInterval::Day().Microseconds()),
            limit);
    AddPart(total, parser.Hours(), 3600 * durationSecond, limit);
    AddPart(total, parser.Minutes(), 60 * durationSecond, limit);
    AddPart(total, parser.Seconds(), durationSecond, limit);
    AddPart(total, parser.Microseconds(), 1, limit);
    // Two's complement: the negated magnitude, also for the one beyond the positive range.
    return TimeInterval(static_cast<std::int64_t>(parser.IsNegative() ? 0 - total : total));
}
