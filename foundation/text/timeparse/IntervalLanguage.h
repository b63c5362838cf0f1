// IntervalLanguage: the symbols and the grammar of signed durations such as "1 day, 02:03:04",
// "3 days", "-0:00:30" or "1.5 days":
//   [sign] (n ("day"|"days") ["," h ":" m ":" s] | h ":" m ":" s)
// where n, h, m and s are decimal numbers with at most one point. The grammar is built on first
// use and only read afterwards.
#pragma once

#include "foundation/text/grammar/Grammar.h"
#include "foundation/text/timeparse/IntervalRPNSemantics.h"

struct IntervalLanguage {
    enum PartOfSpeech : int {
        number = 0,
        dayWord = 1, // "day", "days"
        colon = 2,
        comma = 3,
        plus = 4,
        minus = 5,
        days = 6,
        hoursMinutesSeconds = 7,
        magnitude = 8,
        sentence = 9,
    };
    static constexpr PartOfSpeech sentenceSymbol = sentence;

    using IntervalGrammar = Grammar<IntervalLanguage, IntervalRPNSemantics>;

    static const IntervalGrammar& TheGrammar();
};
