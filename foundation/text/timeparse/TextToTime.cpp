// The time readers: each runs its text through a TimeLexer, a TimeParser over its grammar and a
// fresh TimeAutomaton, checks what the automaton built (date, then time of day, then weekday,
// each where the form has it) and turns it into a time value. Nothing outlives a call.
#include "foundation/text/timeparse/TextToTime.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/timeparse/TimeAutomaton.h"
#include "foundation/text/timeparse/TimeLexer.h"
#include "foundation/text/timeparse/TimeParser.h"

#include <cstdint>

namespace {

// The checks that apply to a form.
enum Checks : unsigned { checkDate = 1, checkTime = 2, checkWeekday = 4 };

// What a text held, once checked.
struct ParsedTime {
    DateRecord date;
    TimeOfDay time;
    TimeZone zone;
    bool zoneSet;
};

ConstData BytesOf(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.SizeInUnits());
}

ParsedTime Parse(const TimeLanguage::TimeGrammar& grammar, const UStringRef<UTF8>& text,
                 unsigned checks) {
    TimeAutomaton automaton;
    TimeParser parser(automaton, grammar);
    TimeLexer lexer(parser);
    StartReceiveAndEnd(lexer, BytesOf(text));
    if ((checks & checkDate) && !automaton.Date().Valid()) throw NoSuchDate();
    if ((checks & checkTime) && !automaton.Time().Valid()) throw NoSuchTimeOfDay();
    if ((checks & checkWeekday) && !automaton.WeekdayMatches()) throw WrongDayOfWeek();
    return {automaton.Date(), automaton.Time(), automaton.Zone(), automaton.ZoneSet()};
}

ParsedTime ParseFull(const UStringRef<UTF8>& text) {
    return Parse(TimeLanguage::TheGrammar(), text, checkDate | checkTime | checkWeekday);
}

ParsedTime ParseZonedTimeOfDay(const UStringRef<UTF8>& text) {
    return Parse(TimeLanguage::ZonedTimeOfDayGrammar(), text, checkTime);
}

// Reads one field of a numeric stamp; an absent field is 0.
template <class Reader>
auto StampField(ConstData stamp, std::uint32_t from, std::uint32_t length, Reader read)
    -> decltype(read(stamp)) {
    if (from + length > stamp.Size()) return 0;
    return read(ConstData(stamp.Start() + from, length));
}

} // namespace

TimeObject TextToTime(const UStringRef<UTF8>& text) {
    const ParsedTime parsed = ParseFull(text);
    if (!parsed.zoneSet) throw NoTimeZone();
    return TimeObject(parsed.date, parsed.time, parsed.zone);
}

TimeObject TextToTime(const UStringRef<UTF8>& text, TimeZone zone) {
    const ParsedTime parsed = ParseFull(text);
    if (!parsed.zoneSet) return TimeObject(parsed.date, parsed.time, zone);
    TimeObject result(parsed.date, parsed.time, parsed.zone);
    result.SetTimeZone(zone);
    return result;
}

DateRecord TextToDate(const UStringRef<UTF8>& text) {
    return Parse(TimeLanguage::DateGrammar(), text, checkDate | checkWeekday).date;
}

TimeOfDay TextToTimeOfDay(const UStringRef<UTF8>& text) {
    return Parse(TimeLanguage::TimeOfDayGrammar(), text, checkTime).time;
}

ZonedTimeOfDay TextToZonedTimeOfDay(const UStringRef<UTF8>& text) {
    const ParsedTime parsed = ParseZonedTimeOfDay(text);
    if (!parsed.zoneSet) throw NoTimeZone();
    return ZonedTimeOfDay(parsed.time, parsed.zone);
}

ZonedTimeOfDay TextToZonedTimeOfDay(const UStringRef<UTF8>& text, TimeZone zone) {
    const ParsedTime parsed = ParseZonedTimeOfDay(text);
    if (!parsed.zoneSet) return ZonedTimeOfDay(parsed.time, zone);
    ZonedTimeOfDay result(parsed.time, parsed.zone);
    result.SetTimeZone(zone);
    return result;
}

TimeObject Text_YYYYMMDDhhmm_ToTimeObject(const UStringRef<UTF8>& text, const TimeZone& zone) {
    const ConstData stamp = BytesOf(text);
    const std::uint32_t length = stamp.Size();
    if (length != 8 && length != 10 && length != 12 && length != 14) throw InvalidTime();
    // Four digits at most (two for all but the year), so every field fits its type.
    const std::uint32_t year = StampField(stamp, 0, 4, ReadAsciiDecimalNumeral);
    const std::int32_t month = StampField(stamp, 4, 2, ReadAsciiSignedDecimalNumeral);
    const std::uint32_t day = StampField(stamp, 6, 2, ReadAsciiDecimalNumeral);
    const std::uint32_t hour = StampField(stamp, 8, 2, ReadAsciiDecimalNumeral);
    const std::uint32_t minute = StampField(stamp, 10, 2, ReadAsciiDecimalNumeral);
    const std::uint32_t second = StampField(stamp, 12, 2, ReadAsciiDecimalNumeral);
    return TimeObject(DateRecord(static_cast<unsigned char>(day),
                                 static_cast<Month>(static_cast<std::uint32_t>(month)), year),
                      TimeOfDay(static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                                static_cast<std::uint8_t>(second)),
                      zone);
}
