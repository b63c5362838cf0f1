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
// Locks on the database file are taken as SQLite's own Unix VFS takes them, on the same bytes, so
// other processes' connections (and this process's own through that VFS) see ours and we see
// theirs. They are open-file-description locks: closing one connection never drops another's.
#pragma once

#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace SQLite {

// Opens the existing database file at `location` read-only as above. A file that cannot be
// opened or is no regular file throws Error with SQLite's code for a file it cannot open
// (SQLITE_CANTOPEN, 14).
AutoDatabase OpenCheckedReadOnly(const FileLocation& location);

} // namespace SQLite
