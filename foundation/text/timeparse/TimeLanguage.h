// TimeLanguage: the symbols and grammars of mail-header dates and times ("Fri, 03 Jan 2003
// 10:20:30 -0500") and of their parts: dates alone, times of day alone and zoned times of day.
// The grammars are built once, on first use, and only read afterwards.
#pragma once

#include "foundation/text/grammar/Grammar.h"
#include "foundation/text/timeparse/TimeRPNSemantics.h"

#include <cstdint>

struct TimeLanguage {
    // Terminals first (tokens), then the symbols that productions make. 17 is not used.
    enum PartOfSpeech : int {
        weekday = 0,  // "sun" .. "sat"
        month = 1,    // "jan" .. "dec"
        oneDigit = 2, // runs of 1 to 4 digits
        twoDigits = 3,
        threeDigits = 4,
        fourDigits = 5,
        zoneName = 6,     // "gmt", "est", ...
        militaryZone = 7, // the single letters "a" .. "z" but "j"
        comma = 8,
        colon = 9,
        plus = 10,
        minus = 11,
        hoursAndMinutes = 12,
        time = 13,
        monthAndYear = 14,
        date = 15,
        checkedDate = 16,
        sentence = 18,
    };
    static constexpr PartOfSpeech sentenceSymbol = sentence;

    using TimeGrammar = Grammar<TimeLanguage, TimeRPNSemantics>;

    // [weekday ","] day month year hh ":" mm [":" ss] [zone]
    static const TimeGrammar& TheGrammar();
    // [weekday ","] day month year
    static const TimeGrammar& DateGrammar();
    // h[h] ":" mm [":" ss]
    static const TimeGrammar& TimeOfDayGrammar();
    // h[h] ":" mm [":" ss] [zone]
    static const TimeGrammar& ZonedTimeOfDayGrammar();
};

// What a reserved word of the time language stands for: its symbol and its value (the weekday
// 0-6, the month 1-12, or a zone's offset in seconds east of UTC).
struct TimeParsingAction {
    TimeLanguage::PartOfSpeech symbol;
    std::int32_t value;
};
