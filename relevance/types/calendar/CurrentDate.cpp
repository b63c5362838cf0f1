// The current date and its parts as world properties, the per-thread cache behind them and the
// global dependency that their fingerprints record.
#include "relevance/types/calendar/CurrentDate.h"

#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/time/DependencyNode.h"

namespace {

ThreadLocalInspectorCache<inspector_date>& CurrentDateCache() {
    // Registered with the engine's cache clearing on first use, during static initialisation.
    static ThreadLocalInspectorCache<inspector_date> cache;
    return cache;
}

} // namespace

inspector_date CurrentDate() {
    ThreadLocalInspectorCache<inspector_date>& cache = CurrentDateCache();
    if (const inspector_date* cached = cache.Get()) return *cached;
    const inspector_date today = DateOfMoment(local_time_zone_of(), Of{}, moment_now());
    cache.Set(new inspector_date(today));
    return today;
}

void DependsOnCurrentDate(Fingerprinter& fingerprinter) {
    fingerprinter << CurrentDate();
}

void CurrentDateDependencyNodeFunction(Fingerprinter& fingerprinter) {
    CurrentDateDependency().AddTo(fingerprinter);
}

const DependencyNode& CurrentDateDependency() {
    static const DependencyNode node("CurrentDateDependency", &DependsOnCurrentDate);
    return node;
}

day_of_week CurrentDayOfWeek() {
    return DayOfWeekOfDate(CurrentDate());
}

day_of_month CurrentDayOfMonth() {
    return DayOfMonthOfDate(CurrentDate());
}

month_of_year CurrentMonth() {
    return MonthOfDate(CurrentDate());
}

year CurrentYear() {
    return YearOfDate(CurrentDate());
}

day_of_year CurrentDayOfYear() {
    return DayOfYearOfDate(CurrentDate());
}

month_and_year CurrentMonthAndYear() {
    return MonthAndYearOfDate(CurrentDate());
}

namespace {

constexpr FingerprintFunction onTheDate = &CurrentDateDependencyNodeFunction;

// Registered here, during static initialisation, so that the set of global dependencies and
// caches is settled before anything is evaluated.
const DependencyNode& currentDateDependency = CurrentDateDependency();
const ThreadLocalInspectorCache<inspector_date>& currentDateCache = CurrentDateCache();

// Every part of the current date depends on it as the date itself does, so that a result that
// used one is seen as changed once the date has moved.
const GlobalProperty<inspector_date> currentDate("current date", "current dates", &CurrentDate,
                                                 onTheDate);
const GlobalProperty<day_of_week> currentDayOfWeek("current day_of_week", "current days_of_week",
                                                   &CurrentDayOfWeek, onTheDate);
const GlobalProperty<day_of_month> currentDayOfMonth("current day_of_month",
                                                     "current days_of_month", &CurrentDayOfMonth,
                                                     onTheDate);
const GlobalProperty<month_of_year> currentMonth("current month", "current months", &CurrentMonth,
                                                 onTheDate);
const GlobalProperty<year> currentYear("current year", "current years", &CurrentYear, onTheDate);
const GlobalProperty<day_of_year> currentDayOfYear("current day_of_year", "current days_of_year",
                                                   &CurrentDayOfYear, onTheDate);
const GlobalProperty<month_and_year> currentMonthAndYear("current month_and_year",
                                                         "current months_and_years",
                                                         &CurrentMonthAndYear, onTheDate);

} // namespace
