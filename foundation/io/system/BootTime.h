// The system's boot time, from the kernel's statistics in the process file system, or else from
// the login accounting databases (utmp, utmpx).
#pragma once

#include <cstdint>

// Seconds since 1970 of the kernel's boot time ("btime" in the "stat" file below
// UnixPlatform::ProcFileSystemRoot()); without it, of the utmp boot record, or else of the
// earliest entry earlier than now; 0 when nothing helps. The databases are read through the C
// library's process-wide cursors, which are not reentrant.
std::int64_t BootSecondsSince1970();
