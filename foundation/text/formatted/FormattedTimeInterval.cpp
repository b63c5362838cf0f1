// The short and long display forms of time intervals. The magnitude is split into days, hours,
// minutes and whole seconds; each form picks the pattern that fits which of them are zero.
#include "foundation/text/formatted/FormattedTimeInterval.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/formatted/FormatWithValues.h"
#include "foundation/text/formatted/UnixFormattedNumber.h"

#include <array>
#include <cstddef>
#include <span>

namespace {

// Renders an interval in three stages: FormattedInterval separates the sign from an unsigned
// magnitude, MakeString looks up the wording of the sign and splits the magnitude into units, and
// ShortForm or LongForm chooses a pattern. Both forms bind values by position through
// FormatWithValues, so a pattern and the order in which its values are added must change together.
// The short form binds the clock digit by digit; the long form first renders each unit as a phrase
// and then joins the phrases.
constexpr std::uint64_t microsecondsPerSecond = 1000000;
constexpr std::uint64_t microsecondsPerMinute = 60 * microsecondsPerSecond;
constexpr std::uint64_t microsecondsPerHour = 60 * microsecondsPerMinute;
constexpr std::uint64_t microsecondsPerDay = 24 * microsecondsPerHour;

// The magnitude in units; hours, minutes and seconds are below 24, 60 and 60.
struct IntervalUnits {
    // Each field takes the remainder of the next larger unit and divides by its own. 90061000000
    // gives 1 day; the remainder 3661000000 gives 1 hour, then 61000000 gives 1 minute and 1000000
    // gives 1 second.
    explicit IntervalUnits(std::uint64_t microseconds)
        : days(microseconds / microsecondsPerDay),
          hours(microseconds % microsecondsPerDay / microsecondsPerHour),
          minutes(microseconds % microsecondsPerHour / microsecondsPerMinute),
          seconds(microseconds % microsecondsPerMinute / microsecondsPerSecond) {}

    // Looks at whole seconds only, so half a second has no clock part and its short form is "0
    // days".
    bool HasClock() const { return hours != 0 || minutes != 0 || seconds != 0; }

    std::uint64_t days;
    std::uint64_t hours;
    std::uint64_t minutes;
    std::uint64_t seconds;
};

UStringRef<UTF8> View(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

AutoUString<UTF8> Digits(std::uint64_t value) {
    return Formatted(static_cast<unsigned long long>(value));
}

// The values bound to one pattern, in the order of its placeholders.
class PatternValues {
public:
    // Callers stay within maximumFormatArguments. The fullest pattern, the short form with several
    // days, takes eight values: sign, days and six digits. Only references are stored, so the
    // texts must outlive the rendering.
    void Add(UStringRef<UTF8> value) { values_[count_++] = value; }
    // The span points into this object and covers just the values added so far.
    std::span<const UStringRef<UTF8>> Values() const { return {values_.data(), count_}; }

private:
    std::array<UStringRef<UTF8>, maximumFormatArguments> values_{};
    std::size_t count_ = 0;
};

// ---- Short form ----

AutoUString<UTF8> ShortForm(UStringRef<UTF8> sign, const IntervalUnits& units,
                            const FormatOverrideContext& context) {
    const AutoUString<UTF8> days = Digits(units.days);
    // Without a clock part the days stand alone, and a zero interval also ends here as "0 days".
    if (!units.HasClock()) {
        // The singular has its own key with the 1 written into it, so only the sign is bound.
        if (units.days == 1) return FormatWithValues(U8("{sign}1 day"), {sign}, context);
        return FormatWithValues(U8("{sign}{days} days"), {sign, days.Ref()}, context);
    }
    // Tens and ones are bound separately, which keeps the leading zero: 5 hours becomes 0 and 5.
    const std::array<AutoUString<UTF8>, 6> clock = {
        Digits(units.hours / 10),   Digits(units.hours % 10),   Digits(units.minutes / 10),
        Digits(units.minutes % 10), Digits(units.seconds / 10), Digits(units.seconds % 10)};
    PatternValues values;
    values.Add(sign);
    // The pattern for zero days; the branches below replace it when there are days to show.
    UStringRef<UTF8> pattern =
        U8("{sign}{hours10}{hours1}:{minutes10}{minutes1}:{seconds10}{seconds1}");
    if (units.days == 1) {
        pattern = U8("{sign}1 day, {hours10}{hours1}:{minutes10}{minutes1}:{seconds10}{seconds1}");
    } else if (units.days > 1) {
        pattern =
            U8("{sign}{days} days, {hours10}{hours1}:{minutes10}{minutes1}:{seconds10}{seconds1}");
        // Goes in after the sign and before the clock digits, where {days} stands in the pattern.
        // The "1 day" pattern has no such placeholder, so that branch adds nothing.
        values.Add(days.Ref());
    }
    for (const AutoUString<UTF8>& digit : clock)
        values.Add(digit.Ref());
    return FormatWithValues(pattern, values.Values(), context);
}

// ---- Long form ----

// The wordings of one clock unit: its value 1, a two-digit value, a one-digit value.
struct ClockUnitWords {
    // A phrase without placeholders; the other two wordings take tens and ones, or ones alone.
    const char* one;
    const char* twoDigits;
    const char* oneDigit;
};

constexpr ClockUnitWords hourWords = {"1 hour", "{hours10}{hours1} hours", "{hours1} hours"};
constexpr ClockUnitWords minuteWords = {"1 minute", "{minutes10}{minutes1} minutes",
                                        "{minutes1} minutes"};
constexpr ClockUnitWords secondWords = {"1 second", "{seconds10}{seconds1} seconds",
                                        "{seconds1} seconds"};

// Expects a non-zero value below 60, so that tens and ones are single digits. 23 hours gives 2 and
// 3 and the two-digit wording; 4 hours gives 0 and 4 and the one-digit wording.
AutoUString<UTF8> ClockUnitText(std::uint64_t value, const ClockUnitWords& words,
                                const FormatOverrideContext& context) {
    if (value == 1) return FormatWithValues(View(words.one), {}, context);
    const AutoUString<UTF8> tens = Digits(value / 10);
    const AutoUString<UTF8> ones = Digits(value % 10);
    if (value / 10 != 0)
        return FormatWithValues(View(words.twoDigits), {tens.Ref(), ones.Ref()}, context);
    // The tens are left out, since this wording has a single placeholder and the first value would
    // fill it.
    return FormatWithValues(View(words.oneDigit), {ones.Ref()}, context);
}

AutoUString<UTF8> DaysText(std::uint64_t days, const FormatOverrideContext& context) {
    if (days == 1) return FormatWithValues(U8("1 day"), {}, context);
    const AutoUString<UTF8> count = UnixPlatform::FormattedNumber(days);
    return FormatWithValues(U8("{days} days"), {count.Ref()}, context);
}

// Indexed by 8 × (days ≠ 0) + 4 × (hours ≠ 0) + 2 × (minutes ≠ 0) + (seconds ≠ 0).
constexpr std::array<const char*, 16> longPatterns = {
    "{sign}0 seconds",
    "{sign}{seconds}",
    "{sign}{minutes}",
    "{sign}{minutes}, {seconds}",
    "{sign}{hours}",
    "{sign}{hours}, {seconds}",
    "{sign}{hours}, {minutes}",
    "{sign}{hours}, {minutes}, {seconds}",
    "{sign}{days}",
    "{sign}{days}, {seconds}",
    "{sign}{days}, {minutes}",
    "{sign}{days}, {minutes}, {seconds}",
    "{sign}{days}, {hours}",
    "{sign}{days}, {hours}, {seconds}",
    "{sign}{days}, {hours}, {minutes}",
    "{sign}{days}, {hours}, {minutes}, {seconds}",
};

AutoUString<UTF8> LongForm(UStringRef<UTF8> sign, const IntervalUnits& units,
                           const FormatOverrideContext& context) {
    // The text of each non-zero unit, days first; a zero unit has none.
    std::array<AutoUString<UTF8>, 4> texts;
    // The array owns the phrases that values refers to below, so it has to live until the final
    // rendering.
    if (units.days != 0) texts[0] = DaysText(units.days, context);
    if (units.hours != 0) texts[1] = ClockUnitText(units.hours, hourWords, context);
    if (units.minutes != 0) texts[2] = ClockUnitText(units.minutes, minuteWords, context);
    if (units.seconds != 0) texts[3] = ClockUnitText(units.seconds, secondWords, context);
    const std::array<bool, 4> present = {units.days != 0, units.hours != 0, units.minutes != 0,
                                         units.seconds != 0};
    PatternValues values;
    values.Add(sign);
    std::size_t index = 0;
    for (std::size_t unit = 0; unit < present.size(); ++unit) {
        // Shifts one bit in per unit, days first, which is the order of the pattern table. For 2
        // days, 2 hours the index runs 1, 3, 6, 12 and picks "{sign}{days}, {hours}".
        index = index * 2 + (present[unit] ? 1 : 0);
        // Zero units are skipped here just as they are missing from the chosen pattern, which
        // keeps values and placeholders in step.
        if (present[unit]) values.Add(texts[unit].Ref());
    }
    return FormatWithValues(View(longPatterns[index]), values.Values(), context);
}

AutoUString<UTF8> FormattedInterval(TimeIntervalForm form, TimeInterval interval) {
    const std::int64_t count = interval.Microseconds();
    // Taken from the microseconds before they are cut to seconds, so -500000 still shows its sign:
    // "-0 days".
    const bool negative = count < 0;
    // Negated in unsigned arithmetic, so that the most negative interval has its exact magnitude.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    return MakeString(form, negative, magnitude, GlobalFormatOverrideContext());
}

} // namespace

AutoUString<UTF8> MakeString(TimeIntervalForm form, bool negative, std::uint64_t magnitude,
                             const FormatOverrideContext& context) {
    // A non-negative interval binds an empty sign, because the patterns expect {sign} as their
    // first value either way.
    const UStringRef<UTF8> sign = negative ? context.Override(U8("-")) : UStringRef<UTF8>();
    const IntervalUnits units(magnitude);
    if (form == TimeIntervalForm::Short) return ShortForm(sign, units, context);
    return LongForm(sign, units, context);
}

AutoUString<UTF8> FormattedShortTimeInterval(TimeInterval interval) {
    return FormattedInterval(TimeIntervalForm::Short, interval);
}

AutoUString<UTF8> FormattedLongTimeInterval(TimeInterval interval) {
    return FormattedInterval(TimeIntervalForm::Long, interval);
}
