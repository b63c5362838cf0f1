// OpenSQLiteDatabase: opens the SQLite database file at a location, read-only or read-write,
// with a busy time-out. The agent's stores open their databases read-write; the SQLite
// inspectors open foreign ones read-only.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/io/filelocation/FileLocation.h"

enum ConnectionType {
    ReadWrite = 0,
    // Any value other than ReadOnly opens read-write.
    ReadOnly = 1,
};

// Opens the file at `location`: read-only (it must exist; opened as CheckedFileVFS.h describes,
// never by SQLite through its path) or read-write (created when missing).
// The busy time-out is the interval in whole milliseconds, truncated, at most 2147483647 ms
// (24.8 days), which the largest interval (the default) also gives: waiting as long as SQLite
// allows. A read-only connection takes it as the busy time of its limits, and nothing interrupts
// its waits. A relative path is opened as "./" followed by it, so that a name that happens to look
// like one of SQLite's special names (":memory:", "file:...") still names a file. The empty
// location throws EmptyFileLocationError, a path holding a NUL byte BadFileNameError, a failing
// open or time-out SQLite::Error (the connection is closed then).
SQLite::AutoDatabase OpenSQLiteDatabase(const FileLocation& location,
                                        const TimeInterval& busyTimeout = TimeInterval::Greatest(),
                                        ConnectionType type = ReadWrite);

// Opens the file at `location` read-only as above, with `limits` on what one call may spend on the
// owner's side and the caller's check for an interruption (CheckedFileVFS.h).
SQLite::AutoDatabase OpenSQLiteDatabase(const FileLocation& location, SQLite::ReadingLimits limits);

namespace SQLite::detail {

// The busy time-out in milliseconds for an interval: the microseconds divided by 1000 (toward
// zero), limited to 0 .. 2147483647.
int BusyTimeoutMilliseconds(const TimeInterval& busyTimeout) noexcept;

} // namespace SQLite::detail
