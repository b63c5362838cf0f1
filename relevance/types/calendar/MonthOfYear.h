// month_of_year: the relevance "month", one of the twelve months of no particular year
// (January 1 to December 12). Months move by numbers of months round the year; the difference of
// two is the months from the right one forward to the left one. Names are read
// case-insensitively from the full English names and their usual abbreviations.
#pragma once

#include "foundation/core/time/Month.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/calendar/MonthCount.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class month_of_year {
public:
    static constexpr const char* inspectorTypeName = "month";

    constexpr month_of_year() = default;
    // Throws InspectorInternalError outside January to December: every caller checks or computes
    // the month first.
    explicit month_of_year(Month month) : month(month) {
        const auto number = static_cast<std::uint32_t>(month);
        if (number < 1 || number > 12) throw InspectorInternalError(__FILE__, __LINE__);
    }

    constexpr Month Value() const { return month; }
    constexpr std::int64_t Number() const { return static_cast<std::int64_t>(month); }

private:
    Month month = Month::January;
};

static_assert(sizeof(month_of_year) == 4, "the engine stores a month as 32 bits");

month_of_year January();
month_of_year February();
month_of_year March();
month_of_year April();
month_of_year May();
month_of_year June();
month_of_year July();
month_of_year August();
month_of_year September();
month_of_year October();
month_of_year November();
month_of_year December();

boolean operator==(const month_of_year& a, const month_of_year& b);
boolean operator<(const month_of_year& a, const month_of_year& b);
boolean operator<=(const month_of_year& a, const month_of_year& b);

// The month so many months later, round the year.
month_of_year operator+(const month_of_year& month, const month_count& count);
month_of_year operator+(const month_count& count, const month_of_year& month);
month_of_year operator-(const month_of_year& month, const month_count& count);
// 0 to 11 months: from b forward to a.
month_count operator-(const month_of_year& a, const month_of_year& b);

// NoSuchObject outside 1 to 12.
month_of_year IntegerAsMonth(const integer& number);
integer MonthAsInteger(const month_of_year& month);
// "March", "MAR", "sept", "febr"...; NoSuchObject for any other text.
month_of_year StringAsMonth(const inspector_string& text);
// "January" .. "December".
inspector_string MonthAsString(const month_of_year& month);
// "Jan" .. "Dec".
inspector_string MonthAsThreeLetters(const month_of_year& month);
// "01" .. "12".
inspector_string MonthAsTwoDigits(const month_of_year& month);
// The month's full name, a blank and the number in decimal: "March 2024", "January 5".
inspector_string MonthNameAndNumber(const month_of_year& month, const integer& number);

// One byte, the month's number.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_of_year& month);
