// Checked table positions of the days of the week.
#include "foundation/core/time/DayOfWeek.h"

unsigned DayOfWeekIndex(DayOfWeek day) {
    const int value = static_cast<int>(day);
    if (value < 0 || value > 6) throw InvalidDay();
    return static_cast<unsigned>(value);
}
