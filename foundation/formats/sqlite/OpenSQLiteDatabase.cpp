// Opening a database file by location: the path made safe for SQLite's file-name rules, the
// connection type and the busy time-out.
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"

#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileio/FileLayerErrors.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>

namespace {

// The path as SQLite is to see it: NUL-terminated UTF-8, relative paths behind "./". SQLite,
// as built here, reads names beginning with "file:" as URIs (whose parameters choose the VFS,
// the locking and more) and ":memory:" as a database in memory; "./" keeps both plain files.
std::string SQLitePath(const FileLocation& location) {
    if (location.IsEmpty()) throw EmptyFileLocationError();
    const UStringRef<UTF8> path = location.PathRef();
    std::string text = EncodingCast<std::string>(path);
    if (text.find('\0') != std::string::npos) throw BadFileNameError();
    if (text.front() != '/') text.insert(0, "./");
    return text;
}

} // namespace

namespace SQLite::detail {

int BusyTimeoutMilliseconds(const TimeInterval& busyTimeout) noexcept {
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    const std::int64_t milliseconds = busyTimeout.Microseconds() / 1000;
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, most));
}

} // namespace SQLite::detail

SQLite::AutoDatabase OpenSQLiteDatabase(const FileLocation& location,
                                        const TimeInterval& busyTimeout, ConnectionType type) {
    const std::chrono::milliseconds busyTime(SQLite::detail::BusyTimeoutMilliseconds(busyTimeout));
    // A database opened read-only is someone else's: SQLite reads it through descriptors opened
    // and checked here, never by its path, and waits for its owner's programs within its limits.
    // The stores opened read-write are the agent's own.
    if (type == ReadOnly) return OpenSQLiteDatabase(location, {busyTime, [] { return false; }});
    const std::string path = SQLitePath(location);
    SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
    SQLite::busy_timeout(db, static_cast<int>(busyTime.count()));
    return db;
}

SQLite::AutoDatabase OpenSQLiteDatabase(const FileLocation& location,
                                        SQLite::ReadingLimits limits) {
    // The path's own checks; SQLite never sees it.
    SQLitePath(location);
    return SQLite::OpenCheckedReadOnly(location, std::move(limits));
}
