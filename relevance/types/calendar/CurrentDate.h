// The current date: today's date in the local zone, computed once per thread and kept until the
// engine clears that thread's inspector caches (so that all uses between two clearings agree,
// even across midnight), and the global dependency "CurrentDateDependency" through which
// fingerprinted results that used it are seen as changed once the date has moved.
#pragma once

#include "relevance/types/calendar/InspectorDate.h"

class DependencyNode;
class Fingerprinter;

// This thread's cached current date, computed from the clock in the local zone when there is
// none.
inspector_date CurrentDate();
// Adds the current date's fingerprint.
void DependsOnCurrentDate(Fingerprinter& fingerprinter);
// The fingerprint function of results that depend on the current date: records the dependency.
void CurrentDateDependencyNodeFunction(Fingerprinter& fingerprinter);
// The global dependency "CurrentDateDependency", registered once for the whole program.
const DependencyNode& CurrentDateDependency();

day_of_week CurrentDayOfWeek();
day_of_month CurrentDayOfMonth();
month_of_year CurrentMonth();
year CurrentYear();
day_of_year CurrentDayOfYear();
month_and_year CurrentMonthAndYear();
