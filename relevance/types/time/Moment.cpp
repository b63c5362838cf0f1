// The operations of times: reading them from text in three readings, printing and dating them in
// the local or the universal zone, the clock, and arithmetic with time intervals through the
// interval operators, so that nothing wraps.
#include "relevance/types/time/Moment.h"

#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <atomic>

namespace {

// 1 January 1970 00:00:00 at offset 0: what the text readings count their seconds from.
TimeObject TimeZero() {
    return TimeObject();
}

// The absolute day number of 1 January 1970, computed once by the first caller.
std::int64_t Day1970() {
    static const std::int64_t day = DateRecord(1, Month::January, 1970).AbsoluteDay();
    return day;
}

time_interval Seconds(std::int64_t seconds) {
    return integer(seconds) * second_of();
}

moment FromText(const TimeObject& read) {
    return MomentZero + Seconds(read - TimeZero());
}

UStringRef<UTF8> TextOf(const inspector_string& text) {
    return UStringRef<UTF8>(text.begin(), text.End());
}

// The wall-clock time of the moment in the zone. The second is the one the moment lies in, also
// before 1970 (the count is floored, not truncated toward zero). The calendar starts with the
// year 0: an earlier time has no date (NoSuchObject) rather than a wrapped-around one.
TimeObject BrokenDown(const moment& at, TimeZone zone) {
    const std::int64_t seconds = (at.SinceOrigin() / second_of()).Value();
    const std::int64_t firstSecond = -Day1970() * 86400;
    if (seconds + zone.Seconds() < firstSecond) throw NoSuchObject();
    TimeObject time = TimeZero();
    time += seconds;
    time.SetTimeZone(zone);
    return time;
}

inspector_string TextIn(const moment& at, TimeZone zone) {
    // Years beyond 9999 are cut to the text's 31 characters; there are at most six digits, so
    // the cut never reaches a separator.
    return AsPlainInspectorString(TimeToText(BrokenDown(at, zone)).Bytes());
}

moment SystemClock() {
    return AsMoment(Instant::Now());
}

std::atomic<MomentClock> currentClock{&SystemClock};

} // namespace

moment january_1_1904_GMT() {
    const std::int64_t days =
        Day1970() - std::int64_t{DateRecord(1, Month::January, 1904).AbsoluteDay()};
    return january_1_1970 - integer(days) * day_of();
}

moment january_1_1904_Local() {
    return january_1_1904_GMT() - Seconds(TimeZone::Local().Seconds());
}

moment AsMoment(const Instant& at) {
    return moment(time_interval(at.Microseconds()));
}

Instant AsInstant(const moment& at) {
    return Instant(at.SinceOrigin().Microseconds());
}

moment MomentOfTimeObject(const TimeObject& time) {
    const std::int64_t days = std::int64_t{time.date.AbsoluteDay()} - Day1970();
    return january_1_1970 + integer(days) * day_of() +
           Seconds(std::int64_t{time.time.SecondOfDay()}) - Seconds(time.zone.Seconds());
}

moment time_of(const inspector_string& text) {
    return FromText(TextToTime(TextOf(text)));
}

moment local_time_of(const inspector_string& text) {
    return FromText(TextToTime(TextOf(text), TimeZone::Local()));
}

moment universal_time_of(const inspector_string& text) {
    return FromText(TextToTime(TextOf(text), TimeZone()));
}

moment asTime(const inspector_string& text) {
    return time_of(text);
}

moment asLocalTime(const inspector_string& text) {
    return local_time_of(text);
}

moment asUniversalTime(const inspector_string& text) {
    return universal_time_of(text);
}

moment moment_now() {
    return currentClock.load()();
}

MomentClock SetMomentClock(MomentClock replacement) {
    return currentClock.exchange(replacement != nullptr ? replacement : &SystemClock);
}

inspector_string asLocalString(const moment& at) {
    return TextIn(at, TimeZone::Local());
}

inspector_string asStringInZone(const moment& at, TimeZone zone) {
    return TextIn(at, zone);
}

inspector_string asUniversalString(const moment& at) {
    return TextIn(at, TimeZone());
}

inspector_string asString(const moment& at) {
    return asLocalString(at);
}

DateRecord DateOf(const moment& at, TimeZone zone) {
    return BrokenDown(at, zone).date;
}

DateRecord LocalDateOf(const moment& at) {
    return DateOf(at, TimeZone::Local());
}

DateRecord UniversalDateOf(const moment& at) {
    return DateOf(at, TimeZone());
}

boolean operator==(const moment& a, const moment& b) {
    return a.SinceOrigin() == b.SinceOrigin();
}

boolean operator<(const moment& a, const moment& b) {
    return a.SinceOrigin() < b.SinceOrigin();
}

boolean operator<=(const moment& a, const moment& b) {
    return a.SinceOrigin() <= b.SinceOrigin();
}

moment operator+(const moment& at, const time_interval& interval) {
    return moment(at.SinceOrigin() + interval);
}

moment operator+(const time_interval& interval, const moment& at) {
    return moment(interval + at.SinceOrigin());
}

moment operator-(const moment& at, const time_interval& interval) {
    return moment(at.SinceOrigin() - interval);
}

time_interval operator-(const moment& a, const moment& b) {
    return a.SinceOrigin() - b.SinceOrigin();
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const moment& at) {
    return fingerprinter << at.SinceOrigin();
}
