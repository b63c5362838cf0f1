// The "format" value: checking a pattern, turning arguments into text and rendering.
#include "relevance/inspectors/format/Format.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/format/FormatBindings.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/UFormatIterator.h"
#include "foundation/text/formatted/FormattedTimeInterval.h"
#include "foundation/text/formatted/UnixFormattedTime.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>

namespace {

// Builds text from a pattern in two stages. The checking constructor walks the segments once to
// reject bad keys and find the argument count; each operator+ turns its right side into text and
// goes through AddFormatArgument to With, which returns a longer copy and leaves the left side
// unchanged. AsString walks the same segments again and substitutes, so both walks must classify a
// placeholder alike: reserved name first, numeral second.
const ExceptionCopierRegistration<InvalidFormatKey> keyCopier;
const ExceptionCopierRegistration<InvalidFormatArgumentCount> countCopier;

UStringRef<UTF8> Ascii(ConstData bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

// The argument number a placeholder names, when it names one.
bool ArgumentNumber(const UStringRef<UTF8>& name, std::uint32_t& number) {
    return TryReadAsciiDecimalNumeral(ConstData(name.begin(), name.end()), number) ==
           ReadNumeralResult::Success;
}

} // namespace

InvalidFormatKey::InvalidFormatKey(const UStringRef<UTF8>& key)
    : ExceptionPL(MakeUString(UFixedFormat("Invalid non-numeric format key: {key}") + key).Ref()) {}

InvalidFormatArgumentCount::InvalidFormatArgumentCount(std::uint64_t expected, std::uint64_t actual)
    : ExceptionPL(MakeUString(UFixedFormat("Invalid format argument count: expected {expected}, "
                                           "found {actual}") +
                              Ascii(MakeAsciiDecimalNumeral64(expected).Bytes()) +
                              Ascii(MakeAsciiDecimalNumeral64(actual).Bytes()))
                      .Ref()) {}

format::format(const UStringRef<UTF8>& text) : pattern(text) {
    for (UFormatIterator segment(Pattern()); !segment.AtEnd(); ++segment) {
        if (!segment->IsVariable()) continue;
        const UStringRef<UTF8> name = segment->Text();
        // Only whether the name is reserved is tested here, so {_nothing} passes and adds no
        // argument; it fails later, when AsString looks up its value.
        if (IsFormatVariableNameReserved(name)) continue;
        std::uint32_t number = 0;
        if (!ArgumentNumber(name, number)) throw InvalidFormatKey(name);
        // The widening comes before the addition: 4294967295 + 1 would wrap to 0 in 32 bits. For
        // {1}{0} the count goes 0, 2, 2, as the smaller numeral cannot lower it.
        required = std::max<std::uint64_t>(required, std::uint64_t{number} + 1);
    }
}

// With uses this to skip a second walk, relying on a pattern and count that already passed the
// checking constructor.
format::format(const UStringRef<UTF8>& text, std::uint64_t required)
    : pattern(text), required(required) {}

format format::With(const UStringRef<UTF8>& text) const {
    format longer(Pattern(), required);
    longer.arguments = arguments;
    // The count is not compared here, so surplus arguments are accepted and show up only when
    // rendering.
    longer.arguments.emplace_back(text);
    return longer;
}

format Format(const inspector_string& pattern) {
    return format(pattern.Text());
}

format AddFormatArgument(const format& f, UStringRef<UTF8> text) {
    return f.With(text);
}

format operator+(const format& f, const inspector_string& text) {
    return AddFormatArgument(f, text.Text());
}

format operator+(const format& f, const integer& n) {
    return AddFormatArgument(f, Ascii(MakeAsciiSignedDecimalNumeral64(n.Value()).Bytes()));
}

format operator+(const format& f, const time_interval& interval) {
    // The formatted text is a temporary that lives to the end of this full expression, so the view
    // from Ref() holds throughout the call.
    return AddFormatArgument(f, FormattedShortTimeInterval(interval.AsTimeInterval()).Ref());
}

format operator+(const format& f, const moment& at) {
    return AddFormatArgument(f, UnixPlatform::FormattedLocalTime(AsInstant(at)).Ref());
}

format operator+(const format& f, const time_of_day& time) {
    return AddFormatArgument(f, UnixPlatform::FormattedTimeOfDay(AsTimeOfDay(time)).Ref());
}

format operator+(const format& f, const day_of_week& day) {
    return AddFormatArgument(f, UnixPlatform::FormattedLongDayOfWeek(day.Day()).Ref());
}

format operator+(const format& f, const inspector_date& date) {
    return AddFormatArgument(f, UnixPlatform::FormattedDateRecord(AsDateRecord(date)).Ref());
}

format operator+(const format& f, const format& other) {
    return AddFormatArgument(f, AsString(other).Text());
}

inspector_string AsString(const format& f) {
    const std::vector<CopiedUString<UTF8>>& arguments = f.Arguments();
    // This check also guards the index below: the checking constructor made the count larger than
    // every numeral in the pattern, so arguments[number] is in range once the sizes match. For {2}
    // with two arguments it throws with 3 and 2.
    if (arguments.size() != f.Required())
        throw InvalidFormatArgumentCount(f.Required(), arguments.size());
    AutoUString<UTF8> text;
    for (UFormatIterator segment(f.Pattern()); !segment.AtEnd(); ++segment) {
        const UStringRef<UTF8> part = segment->Text();
        std::uint32_t number = 0;
        if (!segment->IsVariable())
            text += part;
        else if (IsFormatVariableNameReserved(part))
            text += VariableValue(part, PredefinedBindings());
        else if (ArgumentNumber(part, number))
            text += arguments[number].Ref();
        else
            throw InvalidFormatKey(part);
    }
    return InspectorStringOver(std::move(text));
}
