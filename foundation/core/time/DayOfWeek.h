// Days of the week, Sunday = 0 to Saturday = 6.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A day of the week outside Sunday to Saturday was given to a day table.
class InvalidDay : public DebuggableException {};

// The day's position in a seven-entry table (Sunday 0 .. Saturday 6); throws InvalidDay.
unsigned DayOfWeekIndex(DayOfWeek day);
