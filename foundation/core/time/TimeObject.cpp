// Conversions between instants and wall-clock times, and wall-clock arithmetic across days.
#include "foundation/core/time/TimeObject.h"

namespace {

// Construction from an instant, zone changes and subtraction of seconds all go through operator+=,
// while comparisons and differences shift a copy of the other object, leaving both operands
// unchanged.
constexpr long long kSecondsPerDay = TimeOfDay::kSecondsPerDay;

} // namespace

TimeObject::TimeObject(Instant at, TimeZone zone) {
    *this += at.Microseconds() / 1000000;
    // The fields hold UTC and the zone is still the default here, so the full offset is added.
    SetTimeZone(zone);
}

TimeObject TimeObject::NowGMT() {
    return TimeObject(Instant::Now(), TimeZone());
}

TimeObject TimeObject::NowLocalTime() {
    return TimeObject(Instant::Now(), TimeZone::Local());
}

bool TimeObject::Valid() const {
    return date.Valid() && time.Valid();
}

TimeObject& TimeObject::operator+=(long long seconds) {
    // Floor division, so that the rest is always a forward move within one day.
    long long days = seconds / kSecondsPerDay;
    long long rest = seconds % kSecondsPerDay;
    // A move of -1 s gives days 0 and rest -1, which become -1 and 86399.
    if (rest < 0) {
        --days;
        rest += kSecondsPerDay;
    }
    date += days;
    // The time of day wraps without reporting a carry, so the carry is decided beforehand. At
    // 23:00:00 with rest 7200, the sum 90000 passes the day: the date advances and the time goes
    // back 79200 s to 01:00:00.
    if (time.SecondOfDay() + rest < kSecondsPerDay) {
        time += rest;
    } else {
        date += 1;
        time -= kSecondsPerDay - rest;
    }
    return *this;
}

TimeObject TimeObject::operator+(long long seconds) const {
    TimeObject copy = *this;
    return copy += seconds;
}

TimeObject TimeObject::operator-(long long seconds) const {
    // Negated through the unsigned form: the most negative count wraps instead of overflowing.
    return *this + static_cast<long long>(0ULL - static_cast<unsigned long long>(seconds));
}

void TimeObject::SetTimeZone(TimeZone newZone) {
    *this += std::int64_t{newZone.Seconds()} - std::int64_t{zone.Seconds()};
    // Assigned after the move, which needs the old offset.
    zone = newZone;
}

long long TimeObject::operator-(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    // The time part may be negative: from 23:50 to 00:10 the next day is 86400 - 85200 = 1200 s.
    return (date - there.date) * kSecondsPerDay + (time - there.time);
}

bool TimeObject::operator==(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    return date == there.date && time == there.time;
}

std::strong_ordering TimeObject::operator<=>(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    if (auto order = date <=> there.date; order != 0) return order;
    return time <=> there.time;
}
