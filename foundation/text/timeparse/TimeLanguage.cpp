// The four grammars of the time language. Each grammar owns its own productions (the states of
// a production are linked into one grammar's chains when it is attached, so no production serves
// two grammars); the groups below build the productions that several grammars have in common.
// The order of attachment settles the choices the parser meets:
//  - a two-digit numeral starts both a day and hours; the next symbol (a month or a colon)
//    decides;
//  - after hours and minutes a colon goes on to the seconds, anything else ends the time;
//  - after the time, '+', '-', a zone name and a military letter are tried in that order, and
//    the end of the text completes the sentence without a zone.
#include "foundation/text/timeparse/TimeLanguage.h"

#include "foundation/text/grammar/ProductionOf.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using L = TimeLanguage;
using R = TimeRPNSemantics;
using Symbol = L::PartOfSpeech;
template <std::uint16_t K>
using P = ProductionOf<L, R, K>;

template <std::size_t N, std::size_t M>
std::array<Symbol, N + M> Join(const std::array<Symbol, N>& first,
                               const std::array<Symbol, M>& second) {
    std::array<Symbol, N + M> joined{};
    for (std::size_t i = 0; i < N; ++i)
        joined[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        joined[N + i] = second[i];
    return joined;
}

// Day, month and year to a date, then the date with or without a weekday to `result`.
struct DateProductions {
    explicit DateProductions(Symbol result)
        : checkDay(&R::CheckDay, result, {L::weekday, L::comma, L::date}),
          noDay(nullptr, result, {L::date}) {}

    void AttachTo(L::TimeGrammar& grammar) {
        makeMonthYear4.AttachTo(grammar);
        makeMonthYear3.AttachTo(grammar);
        makeMonthYear2.AttachTo(grammar);
        makeDate1.AttachTo(grammar);
        makeDate2.AttachTo(grammar);
        checkDay.AttachTo(grammar);
        noDay.AttachTo(grammar);
    }

    P<2> makeMonthYear4{nullptr, L::monthAndYear, {L::month, L::fourDigits}};
    P<2> makeMonthYear3{nullptr, L::monthAndYear, {L::month, L::threeDigits}};
    P<2> makeMonthYear2{&R::Add1900, L::monthAndYear, {L::month, L::twoDigits}};
    P<2> makeDate1{&R::BuildDate, L::date, {L::oneDigit, L::monthAndYear}};
    P<2> makeDate2{&R::BuildDate, L::date, {L::twoDigits, L::monthAndYear}};
    P<3> checkDay;
    P<1> noDay;
};

// Hours and minutes, then the seconds or none, to `result`. Only the time-of-day forms accept
// one-digit hours.
struct ClockProductions {
    ClockProductions(Symbol result, bool oneDigitHours)
        : addSeconds(&R::BuildTimeWithSeconds, result,
                     {L::hoursAndMinutes, L::colon, L::twoDigits}),
          noSeconds(&R::BuildTimeWithNoSeconds, result, {L::hoursAndMinutes}),
          oneDigitHours(oneDigitHours) {}

    void AttachTo(L::TimeGrammar& grammar) {
        if (oneDigitHours) addMinutes1.AttachTo(grammar);
        addMinutes2.AttachTo(grammar);
        addSeconds.AttachTo(grammar);
        noSeconds.AttachTo(grammar);
    }

    P<3> addMinutes1{nullptr, L::hoursAndMinutes, {L::oneDigit, L::colon, L::twoDigits}};
    P<3> addMinutes2{nullptr, L::hoursAndMinutes, {L::twoDigits, L::colon, L::twoDigits}};
    P<3> addSeconds;
    P<1> noSeconds;
    bool oneDigitHours;
};

// `prefix` (ending with the time), then an optional zone, to the sentence. A military letter is
// accepted but its offset is not used: such a text counts as having no zone.
template <std::uint16_t N>
struct ZoneProductions {
    explicit ZoneProductions(const std::array<Symbol, N>& prefix)
        : plusZonedTime(&R::MakePositiveZone, L::sentence,
                        Join(prefix, std::array{L::plus, L::fourDigits})),
          minusZonedTime(&R::MakeNegativeZone, L::sentence,
                         Join(prefix, std::array{L::minus, L::fourDigits})),
          nameZonedTime(&R::MakeNamedZone, L::sentence, Join(prefix, std::array{L::zoneName})),
          milZonedTime(nullptr, L::sentence, Join(prefix, std::array{L::militaryZone})),
          unzonedTime(nullptr, L::sentence, prefix) {}

    void AttachTo(L::TimeGrammar& grammar) {
        plusZonedTime.AttachTo(grammar);
        minusZonedTime.AttachTo(grammar);
        nameZonedTime.AttachTo(grammar);
        milZonedTime.AttachTo(grammar);
        unzonedTime.AttachTo(grammar);
    }

    P<N + 2> plusZonedTime;
    P<N + 2> minusZonedTime;
    P<N + 1> nameZonedTime;
    P<N + 1> milZonedTime;
    P<N> unzonedTime;
};

struct FullGrammar {
    FullGrammar() {
        date.AttachTo(grammar);
        clock.AttachTo(grammar);
        zones.AttachTo(grammar);
    }
    L::TimeGrammar grammar;
    DateProductions date{L::checkedDate};
    ClockProductions clock{L::time, false};
    ZoneProductions<2> zones{{L::checkedDate, L::time}};
};

struct DateOnlyGrammar {
    DateOnlyGrammar() { date.AttachTo(grammar); }
    L::TimeGrammar grammar;
    DateProductions date{L::sentence};
};

struct TimeOfDayOnlyGrammar {
    TimeOfDayOnlyGrammar() { clock.AttachTo(grammar); }
    L::TimeGrammar grammar;
    ClockProductions clock{L::sentence, true};
};

struct ZonedTimeOfDayOnlyGrammar {
    ZonedTimeOfDayOnlyGrammar() {
        clock.AttachTo(grammar);
        zones.AttachTo(grammar);
    }
    L::TimeGrammar grammar;
    ClockProductions clock{L::time, true};
    ZoneProductions<1> zones{{L::time}};
};

} // namespace

const TimeLanguage::TimeGrammar& TimeLanguage::TheGrammar() {
    static FullGrammar built;
    return built.grammar;
}

const TimeLanguage::TimeGrammar& TimeLanguage::DateGrammar() {
    static DateOnlyGrammar built;
    return built.grammar;
}

const TimeLanguage::TimeGrammar& TimeLanguage::TimeOfDayGrammar() {
    static TimeOfDayOnlyGrammar built;
    return built.grammar;
}

const TimeLanguage::TimeGrammar& TimeLanguage::ZonedTimeOfDayGrammar() {
    static ZonedTimeOfDayOnlyGrammar built;
    return built.grammar;
}
