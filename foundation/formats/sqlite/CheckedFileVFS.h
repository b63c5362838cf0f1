// The read-only opening of a database file that someone else may own: SQLite is never given the
// path to open for itself. The file is opened here first, through the walk of its path (a link
// is followed only when it is trusted), without blocking and only when it is a regular file; the
// connection then reads that descriptor through a small VFS of ours, and the files SQLite keeps
// beside a database (the rollback journal, the write-ahead log and its shared index, named by
// "-journal", "-wal" and "-shm") are opened read-only the same way relative to the database's
// folder, never by path and never through a link; none of them is ever made or written. A FIFO or
// a device swapped in at any of those names is refused, not waited on.
//
// The shared index of a database in write-ahead-log mode is never mapped and never locked: SQLite
// keeps an index of its own in this process's memory, built from the log, and a read during which
// the owner's programs commit, checkpoint or restart the log fails as busy (SQLITE_BUSY), never
// giving rows of two commits.
//
// What the owner's side may cost a reader is bounded: each call waits for the owner's programs,
// and reads their log again after each of them, for at most the time its caller gives, by the
// clock; a log longer than maxForeignLogBytes is never read; and the caller's check for an
// interruption is asked while the call waits and while the log is read. The files are read as
// SQLite's own reader reads them: a log whose header is no log header is an empty log, a file of
// one byte is empty, and a log beside an empty database is left out (SQLite's own reader removes
// it; this one removes nothing).
//
// Locks on the database file are taken as SQLite's own Unix VFS takes them, on the same bytes, so
// other processes' connections (and this process's own through that VFS) see ours and we see
// theirs. They are open-file-description locks: closing one connection never drops another's.
#pragma once

#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace SQLite {

// The longest write-ahead log a reader takes: with a longer one beside it, the database answers
// as busy at once. The reader reads the whole log for each index it builds and keeps 8 bytes of
// index for each frame of it (a page of at least 512 bytes and 24 more): at most about a
// megabyte for this length.
inline constexpr std::uint64_t maxForeignLogBytes = std::uint64_t{64} << 20;

// What one call (a statement's step, a prepare) may spend on getting its read past the owner's
// programs, and the caller's check that ends it early. Past either, the call fails as busy
// (SQLite's code 5).
struct ReadingLimits {
    // How long the call may wait for the owner's programs: their locks, their commits and
    // checkpoints under way, and each new reading of their log that a retry takes, by the clock
    // from the call's first attempt; 0 never waits. At most 2147483647 ms.
    std::chrono::milliseconds busyTime;
    // Whether the caller's work has been interrupted, so that the read is to stop: asked before
    // each pause of a wait and as the owner's log is read. It must not throw.
    std::function<bool()> interrupted;
};

// Opens the existing database file at `location` read-only as above, with `limits`. A file that
// cannot be opened or is no regular file throws Error with SQLite's code for a file it cannot
// open (SQLITE_CANTOPEN, 14). The connection's busy handler is the reader's own: setting another
// (or a busy time-out) drops the bound in time.
AutoDatabase OpenCheckedReadOnly(const FileLocation& location, ReadingLimits limits);

} // namespace SQLite
