// The binary encoding of the fixed-size values: bool, double and the time values.
#include "foundation/formats/serialise/DataSerialize.h"

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"

#include <bit>

namespace {

// The fields of a date and of a time of day in their serialised order. The stream is a writer
// or a reader, so one list of fields serves both directions.
template <class Stream, class Date>
void DateFields(Stream& stream, Date& date) {
    DataSerialize(stream, date.day);
    DataSerialize(stream, date.month);
    DataSerialize(stream, date.year);
}

template <class Stream, class Time>
void TimeOfDayFields(Stream& stream, Time& time) {
    DataSerialize(stream, time.hour);
    DataSerialize(stream, time.minute);
    DataSerialize(stream, time.second);
}

} // namespace

void DataSerialize(DataWriter& out, bool value) {
    DataSerialize(out, static_cast<std::uint8_t>(value ? 1 : 0));
}

void DataSerialize(DataReader& in, bool& value) {
    std::uint8_t byte = 0;
    DataSerialize(in, byte);
    value = byte != 0;
}

void DataSerialize(DataWriter& out, double value) {
    DataSerialize(out, std::bit_cast<std::uint64_t>(value));
}

void DataSerialize(DataReader& in, double& value) {
    std::uint64_t bits = 0;
    DataSerialize(in, bits);
    value = std::bit_cast<double>(bits);
}

void DataSerialize(DataWriter& out, Month month) {
    DataSerializeEnum(out, month);
}

void DataSerialize(DataReader& in, Month& month) {
    DataSerializeEnum(in, month);
}

void DataSerialize(DataWriter& out, DayOfWeek day) {
    DataSerializeEnum(out, day);
}

void DataSerialize(DataReader& in, DayOfWeek& day) {
    DataSerializeEnum(in, day);
}

void DataSerialize(DataWriter& out, Instant at) {
    DataSerialize(out, at.Microseconds());
}

void DataSerialize(DataReader& in, Instant& at) {
    std::int64_t microseconds = 0;
    DataSerialize(in, microseconds);
    at = Instant(microseconds);
}

void DataSerialize(DataWriter& out, TimeInterval interval) {
    DataSerialize(out, interval.Microseconds());
}

void DataSerialize(DataReader& in, TimeInterval& interval) {
    std::int64_t microseconds = 0;
    DataSerialize(in, microseconds);
    interval = TimeInterval(microseconds);
}

void DataSerialize(DataWriter& out, const TimeObject& time) {
    DataSerialize(out, Instant(time));
    DataSerialize(out, time.zone.Seconds());
}

void DataSerialize(DataReader& in, TimeObject& time) {
    Instant at;
    std::int32_t offset = 0;
    DataSerialize(in, at);
    DataSerialize(in, offset);
    time = TimeObject(at, TimeZone(offset));
}

void DataSerialize(DataWriter& out, const DateRecord& date) {
    DateFields(out, date);
}

void DataSerialize(DataReader& in, DateRecord& date) {
    DateFields(in, date);
}

void DataSerialize(DataWriter& out, const TimeOfDay& time) {
    TimeOfDayFields(out, time);
}

void DataSerialize(DataReader& in, TimeOfDay& time) {
    TimeOfDayFields(in, time);
}
