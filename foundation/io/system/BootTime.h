// The system's boot time, from the login accounting databases (utmp, utmpx).
#pragma once

#include <cstdint>

// Seconds since 1970 of the boot record, or else of the earliest entry earlier than now; 0 when
// no entry helps. Uses the C library's process-wide database cursors, which are not reentrant.
std::int64_t BootSecondsSince1970();
