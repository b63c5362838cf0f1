// The weekday and month name tables. They are constant arrays of string views, built at compile
// time, so no first-use initialisation is needed and no caller can race with one.
#include "foundation/text/timetext/TimeNames.h"

#include <array>
#include <string_view>

namespace {

using NameTable7 = std::array<std::string_view, 7>;
using NameTable12 = std::array<std::string_view, 12>;

// The position in each weekday table is the day's enum value: printing indexes by it, and
// TextToDayOfWeek casts a found position straight back, so Sunday must stay at 0 and Saturday at
// 6.
constexpr NameTable7 kDayAbbreviations = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr NameTable7 kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
constexpr NameTable12 kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr NameTable12 kMonthNames = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
constexpr NameTable12 kMonthNumbers = {"01", "02", "03", "04", "05", "06",
                                       "07", "08", "09", "10", "11", "12"};

// The view borrows the literal's static storage, so the references handed out stay valid for the
// whole run; the terminating null is not counted.
UStringRef<UTF8> View(std::string_view name) {
    auto begin = reinterpret_cast<const UTF8::Unit*>(name.data());
    return UStringRef<UTF8>(begin, begin + name.size());
}

} // namespace

// DayOfWeekIndex refuses a value above Saturday before the table is touched; the array's own
// indexing checks nothing.
const UStringRef<UTF8> DayOfWeekToText(DayOfWeek day) {
    return View(kDayAbbreviations[DayOfWeekIndex(day)]);
}

const UStringRef<UTF8> FullNameOfDayOfWeek(DayOfWeek day) {
    return View(kDayNames[DayOfWeekIndex(day)]);
}

DayOfWeek TextToDayOfWeek(const UStringRef<UTF8>& text) {
    const ConstData wanted = NameBytes(text);
    for (unsigned index = 0; index < kDayAbbreviations.size(); ++index) {
        // Length and bytes must both agree, so "Monday" and "Sa" match nothing.
        if (ConstData(kDayAbbreviations[index]) == wanted) return static_cast<DayOfWeek>(index);
    }
    // The caller cannot tell unknown text from "Sun".
    return DayOfWeek::Sunday;
}

const UStringRef<UTF8> MonthToText(Month month) {
    return View(kMonthAbbreviations[MonthIndex(month)]);
}

const UStringRef<UTF8> FullNameOfMonth(Month month) {
    return View(kMonthNames[MonthIndex(month)]);
}

// The tables start at January, so June reads position 5 and gives "06".
const UStringRef<UTF8> MonthToTwoDigits(Month month) {
    return View(kMonthNumbers[MonthIndex(month)]);
}

ConstData NameBytes(const UStringRef<UTF8>& name) {
    return ConstData(name.begin(), name.begin() + name.SizeInUnits());
}

Buffer& operator<<(Buffer& out, DayOfWeek day) {
    return out << NameBytes(DayOfWeekToText(day));
}

// The name is looked up before anything is appended, so an invalid month throws and leaves the
// buffer as it was.
Buffer& operator<<(Buffer& out, Month month) {
    return out << NameBytes(MonthToText(month));
}
