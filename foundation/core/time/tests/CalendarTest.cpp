// The Gregorian calendar: month tables, leap years, validity, day numbers and date arithmetic.
#include "foundation/core/time/DateRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// The month is printed as a number, so the invalid months 0 and 13 used in the Valid test can be
// shown in a failure message as well.
std::string Show(const DateRecord& date) {
    return std::to_string(date.year) + "-" + std::to_string(static_cast<unsigned>(date.month)) +
           "-" + std::to_string(date.day);
}

// The day after `date`, by counting days in months: an oracle independent of the day numbers.
DateRecord NextDay(DateRecord date) {
    // Only the last day of a month fails this condition. 28 February moves on to the 29th in 2000,
    // but in 1900 it falls through to the month change below.
    if (date.day < DaysIn(date.month, DateRecord::IsLeapYear(date.year))) {
        ++date.day;
    } else if (date.month != Month::December) {
        date.day = 1;
        // Month values run from 1 to 12, so adding one gives the next month. December would become
        // 13, which is why it has its own branch.
        date.month = static_cast<Month>(static_cast<unsigned>(date.month) + 1);
    } else {
        date = DateRecord(1, Month::January, date.year + 1);
    }
    return date;
}

} // namespace

// The running total holds the length of all earlier months, so before March it is 31 + 28 = 59 in
// a common year and 60 in a leap year. This ties the two tables to each other, and the literal
// values at the end tie them to the real calendar.
TEST(MonthTables, DaysInAndDaysBeforeAgree) {
    for (bool leap : {false, true}) {
        unsigned total = 0;
        for (unsigned m = 1; m <= 12; ++m) {
            const auto month = static_cast<Month>(m);
            EXPECT_EQ(DaysBefore(month, leap), total) << m << " leap " << leap;
            total += DaysIn(month, leap);
        }
        EXPECT_EQ(total, leap ? 366u : 365u);
    }
    EXPECT_EQ(DaysIn(Month::February, false), 28);
    EXPECT_EQ(DaysIn(Month::February, true), 29);
    EXPECT_EQ(DaysIn(Month::April, true), 30);
    EXPECT_EQ(DaysBefore(Month::March, false), 59);
    EXPECT_EQ(DaysBefore(Month::March, true), 60);
}

// Days of the year count from 0 here: day 59 is 1 March in a common year but 29 February in a leap
// year.
TEST(MonthTables, MonthOfEveryDayOfTheYear) {
    for (bool leap : {false, true}) {
        const unsigned daysInYear = leap ? 366 : 365;
        for (unsigned day = 0; day < daysInYear; ++day) {
            const Month month = MonthOf(static_cast<unsigned short>(day), leap);
            // The two bounds together allow exactly one month, because the ranges from DaysBefore
            // to DaysBefore + DaysIn do not overlap.
            EXPECT_LE(DaysBefore(month, leap), day) << day << " leap " << leap;
            EXPECT_LT(day, DaysBefore(month, leap) + DaysIn(month, leap))
                << day << " leap " << leap;
        }
    }
    EXPECT_EQ(MonthOf(59, true), Month::February);
    EXPECT_EQ(MonthOf(59, false), Month::March);
    // Day numbers past the end of the year give December rather than an exception, up to the
    // largest unsigned short.
    EXPECT_EQ(MonthOf(400, false), Month::December);
    EXPECT_EQ(MonthOf(65535, true), Month::December);
}

TEST(MonthTables, MonthOutsideTheYearThrowsInvalidMonth) {
    // 0 and 13 lie just outside the valid range of 1 to 12 on either side; the other two are far
    // beyond it.
    for (std::uint32_t value : {0u, 13u, 255u, 0xFFFFFFFFu}) {
        const auto month = static_cast<Month>(value);
        EXPECT_THROW(MonthIndex(month), InvalidMonth) << value;
        EXPECT_THROW(DaysIn(month, false), InvalidMonth) << value;
        EXPECT_THROW(DaysBefore(month, true), InvalidMonth) << value;
    }
    EXPECT_STREQ(InvalidMonth().what(), "InvalidMonth");
    EXPECT_EQ(MonthIndex(Month::January), 0u);
    EXPECT_EQ(MonthIndex(Month::December), 11u);
}

// Sunday has index 0 and Saturday 6, so 7 and -1 are the nearest values outside the week. Both
// must throw rather than give an index.
TEST(DayOfWeekTable, OutsideTheWeekThrowsInvalidDay) {
    EXPECT_EQ(DayOfWeekIndex(DayOfWeek::Sunday), 0u);
    EXPECT_EQ(DayOfWeekIndex(DayOfWeek::Saturday), 6u);
    EXPECT_THROW(DayOfWeekIndex(static_cast<DayOfWeek>(7)), InvalidDay);
    EXPECT_THROW(DayOfWeekIndex(static_cast<DayOfWeek>(-1)), InvalidDay);
    EXPECT_STREQ(InvalidDay().what(), "InvalidDay");
}

TEST(DateRecord, IsLeapYear) {
    struct Case {
        std::uint32_t year;
        bool leap;
    };
    // 1900 and 2100 divide by 100 but not by 400, so they are common years; 2000 and 2400 divide
    // by 400 and are leap years. Year 0 counts as a leap year too, which the day numbers rely on.
    for (const Case& c : {Case{0, true}, Case{1900, false}, Case{2000, true}, Case{2004, true},
                          Case{2001, false}, Case{2100, false}, Case{2400, true}, Case{1, false}}) {
        EXPECT_EQ(DateRecord::IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DateRecord::DaysIn(c.year), c.leap ? 366u : 365u) << c.year;
    }
}

TEST(DateRecord, Valid) {
    struct Case {
        DateRecord date;
        bool valid;
    };
    // Valid has to answer false for months 0 and 13 without letting InvalidMonth escape, although
    // DaysIn throws it for such months.
    for (const Case& c : {
             Case{{29, Month::February, 2001}, false},
             Case{{29, Month::February, 2000}, true},
             Case{{29, Month::February, 1900}, false},
             Case{{29, Month::February, 0}, true},
             Case{{1, Month::January, 0}, true},
             Case{{31, Month::December, 0xFFFFFFFF}, true},
             Case{{0, Month::January, 2000}, false},
             Case{{31, Month::April, 2004}, false},
             Case{{30, Month::April, 2004}, true},
             Case{{1, static_cast<Month>(13), 2000}, false},
             Case{{1, static_cast<Month>(0), 2000}, false},
             Case{{32, Month::January, 2000}, false},
         }) {
        EXPECT_EQ(c.date.Valid(), c.valid) << Show(c.date);
    }
}

TEST(DateRecord, DayNumbersOfKnownDates) {
    // Day numbers start at 0 on 0000-01-01. Year 0 has 366 days, so year 1 starts at 366. For 1970
    // the sum is 1970 * 365 = 719050 plus 478 leap days, which gives 719528.
    EXPECT_EQ(DateRecord(1, Month::January, 0).AbsoluteDay(), 0u);
    EXPECT_EQ(DateRecord(1, Month::January, 1).AbsoluteDay(), 366u);
    EXPECT_EQ(DateRecord(1, Month::January, 1970).AbsoluteDay(), 719528u);
    // DayOfYear also counts from 0: 31 days of January and 29 of February put 1 March 2000 at 60,
    // and the last day of a common year is 364.
    EXPECT_EQ(DateRecord(1, Month::March, 2000).DayOfYear(), 60);
    EXPECT_EQ(DateRecord(31, Month::December, 2001).DayOfYear(), 364);
    EXPECT_THROW(DateRecord(1, static_cast<Month>(13), 2000).AbsoluteDay(), InvalidMonth);
}

TEST(DateRecord, DayOfWeek) {
    EXPECT_EQ(DateRecord(1, Month::January, 1970).DayOfWeek(), DayOfWeek::Thursday);
    EXPECT_EQ(DateRecord(1, Month::January, 2000).DayOfWeek(), DayOfWeek::Saturday);
    // Day 0 is a Saturday, the anchor for the rest. 719528 leaves 5 when divided by 7, and five
    // days after a Saturday is the Thursday of 1970-01-01.
    EXPECT_EQ(DateRecord(1, Month::January, 0).DayOfWeek(), DayOfWeek::Saturday);
    EXPECT_EQ(DateRecord(29, Month::February, 2024).DayOfWeek(), DayOfWeek::Thursday);
}

// Walks every day number from 0000-01-01 to past the year 20000: each converts to a valid date,
// back to the same number, and to the calendar successor of the previous day's date.
TEST(DateRecord, EveryDayNumberRoundTrips) {
    const std::uint32_t last = DateRecord::DaysBefore(20100);
    DateRecord expected(1, Month::January, 0);
    // One object is reused for every day, so a field that SetAbsoluteDay failed to set would keep
    // the previous day's value and show up as a mismatch.
    DateRecord date;
    for (std::uint32_t day = 0; day <= last; ++day) {
        date.SetAbsoluteDay(day);
        if (date != expected || date.AbsoluteDay() != day) {
            // FAIL leaves the test at the first wrong day. Without that, one error could be
            // reported for millions of days.
            FAIL() << "day " << day << " gives " << Show(date) << ", expected " << Show(expected);
        }
        expected = NextDay(expected);
    }
    // The loop includes `last`, the first day of 20100. `expected` has already moved one day
    // further by now, so the date is compared with a literal.
    EXPECT_EQ(date, DateRecord(1, Month::January, 20100));
}

TEST(DateRecord, LargestYearsStillFitTheDayNumber) {
    for (std::uint32_t year : {1000000u, 5000000u, 11759221u}) {
        // The first day of a year and the day before it are both checked, since an estimate of the
        // year from the day number is most easily off by one there.
        EXPECT_EQ(DateRecord::YearOf(DateRecord::DaysBefore(year)), year);
        EXPECT_EQ(DateRecord::YearOf(DateRecord::DaysBefore(year) - 1), year - 1);
    }
    DateRecord date;
    date.SetAbsoluteDay(0xFFFFFFFF);
    EXPECT_TRUE(date.Valid());
    // Year 11759221 starts at day 4294967277, so the largest 32-bit day number is its 19 January.
    // Later years have no day number of their own.
    EXPECT_EQ(date.year, 11759221u);
    EXPECT_EQ(date.AbsoluteDay(), 0xFFFFFFFFu);
}

TEST(DateRecord, MovingByDays) {
    struct Case {
        DateRecord from;
        long long days;
        DateRecord to;
    };
    for (const Case& c : {
             Case{{28, Month::February, 2000}, 1, {29, Month::February, 2000}},
             Case{{28, Month::February, 2000}, 2, {1, Month::March, 2000}},
             Case{{28, Month::February, 1900}, 1, {1, Month::March, 1900}},
             Case{{31, Month::December, 1999}, 1, {1, Month::January, 2000}},
             Case{{1, Month::January, 2000}, -1, {31, Month::December, 1999}},
             Case{{1, Month::January, 1970}, 10957, {1, Month::January, 2000}},
             Case{{1, Month::January, 1970}, -719528, {1, Month::January, 0}},
             Case{{15, Month::June, 2010}, 0, {15, Month::June, 2010}},
         }) {
        DateRecord moved = c.from;
        moved += c.days;
        EXPECT_EQ(moved, c.to) << Show(c.from) << " + " << c.days;
        moved = c.from;
        // The same move is written as a subtraction of the negated count, so both operators must
        // agree for either sign.
        moved -= -c.days;
        EXPECT_EQ(moved, c.to) << Show(c.from) << " - " << -c.days;
        EXPECT_EQ(c.from + c.days, c.to);
        EXPECT_EQ(c.days + c.from, c.to);
        EXPECT_EQ(c.to - c.days, c.from);
        EXPECT_EQ(c.to - c.from, c.days);
    }
}

TEST(DateRecord, MovingWorksForEveryIntegerType) {
    const DateRecord start(10, Month::March, 2020);
    EXPECT_EQ(start + 1, DateRecord(11, Month::March, 2020));
    EXPECT_EQ(start + 1u, DateRecord(11, Month::March, 2020));
    // Ten days before 10 March 2020 is 29 February for every operand type. A narrow negative value
    // must keep its sign when widened: -10 read as an unsigned byte would move 246 days forward.
    EXPECT_EQ(start + std::int8_t{-10}, DateRecord(29, Month::February, 2020));
    EXPECT_EQ(start - std::uint64_t{10}, DateRecord(29, Month::February, 2020));
    EXPECT_EQ(start + -10L, DateRecord(29, Month::February, 2020));
    // A move by 2^63 days is 0 modulo the 32-bit day number, and negating it must not overflow.
    EXPECT_EQ(start - std::numeric_limits<long long>::min(), start);
    EXPECT_EQ(start + std::numeric_limits<long long>::min(), start);
}

// Stepping back from day 0 wraps to the largest day number instead of failing, and stepping
// forward again returns to day 0.
TEST(DateRecord, MovingBeforeDayZeroWraps) {
    DateRecord date(1, Month::January, 0);
    date -= 1;
    EXPECT_EQ(date.AbsoluteDay(), 0xFFFFFFFFu);
    date += 1;
    EXPECT_EQ(date, DateRecord(1, Month::January, 0));
}

TEST(DateRecord, DifferenceSpansTheWholeDayRange) {
    DateRecord last;
    last.SetAbsoluteDay(0xFFFFFFFF);
    const DateRecord first(1, Month::January, 0);
    // The difference is wider than 32 bits and signed, so that the full span fits in both
    // directions.
    EXPECT_EQ(last - first, 4294967295LL);
    EXPECT_EQ(first - last, -4294967295LL);
}

TEST(DateRecord, SetDayOfYearKeepsTheYear) {
    DateRecord date(5, Month::July, 2024);
    date.SetDayOfYear(59);
    EXPECT_EQ(date, DateRecord(29, Month::February, 2024));
    // The year is changed directly in the field. SetDayOfYear reads it at each call, so the same
    // day 59 now falls on 1 March.
    date.year = 2023;
    date.SetDayOfYear(59);
    EXPECT_EQ(date, DateRecord(1, Month::March, 2023));
}

// `a` has the later day and month but the earlier year, so comparing the fields in the
// constructor's order of day, month, year would put it after `b`.
TEST(DateRecord, OrderIsYearThenMonthThenDay) {
    const DateRecord a(31, Month::December, 2000);
    const DateRecord b(1, Month::January, 2001);
    const DateRecord c(1, Month::February, 2000);
    EXPECT_LT(a, b);
    EXPECT_LT(c, a);
    EXPECT_LT(DateRecord(1, Month::February, 2000), DateRecord(2, Month::February, 2000));
    EXPECT_FALSE(a < a);
    EXPECT_NE(a, b);
}
