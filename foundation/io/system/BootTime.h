// The system's boot time, from the boot record of the login accounting database, or else from the
// kernel's statistics in the process file system, or else from the other login records.
#pragma once

#include <cstdint>

// Seconds since 1970 of the utmp boot record; without one, of the kernel's boot time ("btime" in
// the "stat" file below UnixPlatform::ProcFileSystemRoot()), or else of the earliest utmp (then
// utmpx) entry earlier than now; 0 when nothing helps. The databases are read through the C
// library's process-wide cursors, which are not reentrant.
std::int64_t BootSecondsSince1970();
