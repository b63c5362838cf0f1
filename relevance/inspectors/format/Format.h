// format: the relevance "format", text built from a pattern with numbered placeholders ({0},
// {1}, ...) and arguments appended one at a time with "+". The pattern is checked when the
// format is made: every placeholder is a reserved name of the {name} formatter ("_obrace",
// "_tab", ...) or an unsigned 32-bit decimal numeral; the format needs one argument more than the
// largest numeral used. Arguments are kept as text; the count is compared only when the format is
// rendered.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/calendar/DayOfWeekValue.h"
#include "relevance/types/calendar/InspectorDate.h"
#include "relevance/types/calendar/TimeOfDayValue.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>
#include <vector>

// "Invalid non-numeric format key: {key}".
class InvalidFormatKey : public ExceptionPL {
public:
    explicit InvalidFormatKey(const UStringRef<UTF8>& key);
};

// "Invalid format argument count: expected {expected}, found {actual}".
class InvalidFormatArgumentCount : public ExceptionPL {
public:
    InvalidFormatArgumentCount(std::uint64_t expected, std::uint64_t actual);
};

class format {
public:
    static constexpr const char* inspectorTypeName = "format";

    // Checks the pattern and works out the number of arguments it needs: BadFormatStringError
    // for a "{" without "}", ImproperFormatVariableName for "{}", InvalidFormatKey for any other
    // name that is neither reserved nor a decimal numeral that fits 32 bits.
    explicit format(const UStringRef<UTF8>& pattern);
    // Takes the pattern and the count as they are.
    format(const UStringRef<UTF8>& pattern, std::uint64_t required);

    UStringRef<UTF8> Pattern() const { return pattern.Ref(); }
    const std::vector<CopiedUString<UTF8>>& Arguments() const { return arguments; }
    // One more than the largest numeral of the pattern; 0 without one. A placeholder
    // {4294967295} needs 4294967296 arguments, so the count is 64 bits wide.
    std::uint64_t Required() const { return required; }

    // A new format with the same pattern and these arguments followed by `text`.
    format With(const UStringRef<UTF8>& text) const;

private:
    CopiedUString<UTF8> pattern;
    std::vector<CopiedUString<UTF8>> arguments;
    std::uint64_t required = 0;
};

// The "format" property: a format of the string's pattern without arguments.
format Format(const inspector_string& pattern);

format AddFormatArgument(const format& f, UStringRef<UTF8> text);

// "+": the right value as text appended as the next argument. A string as it is (braces in it are
// no placeholders); an integer in signed decimal; a time interval in its short form; a time as
// local date and time ("Fri, 03 Jan 2003 10:20:30"); a time of day as "10:20:30"; a day of week
// by its full name; a date as "Fri, 03 Jan 2003"; a format as it renders (so it fails as
// AsString does when its arguments are incomplete).
format operator+(const format& f, const inspector_string& text);
format operator+(const format& f, const integer& n);
format operator+(const format& f, const time_interval& interval);
format operator+(const format& f, const moment& at);
format operator+(const format& f, const time_of_day& time);
format operator+(const format& f, const day_of_week& day);
format operator+(const format& f, const inspector_date& date);
format operator+(const format& f, const format& other);

// The pattern with each numeral replaced by its argument and each reserved name by its text.
// InvalidFormatArgumentCount when the number of arguments is not the required count;
// UndefinedFormatVariable for a reserved name the formatter does not define. A numeral written
// with leading zeros ({01}) renders the argument of its value.
inspector_string AsString(const format& f);
