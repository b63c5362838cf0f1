// Opening databases for the inspectors (handlers and limits), prepared statements that refuse to
// write, and the values' constructors.
#include "files/inspectors/sqlite/SQLiteValues.h"

#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/types/core/StringFunctions.h"

#include <sqlite3.h>

#include <chrono>

namespace {

// How long one call may wait for the other programs of a database, by the clock, and read their
// log again for each retry: another program's lock never holds an evaluation for longer.
constexpr std::chrono::milliseconds busyTime(2000);
// How many virtual-machine instructions run between two interruption checks.
constexpr int progressInstructions = 100;

// Nothing may unwind through SQLite: an interruption becomes SQLite's own failure of the call
// (busy, interrupted), which the inspector then reports.
bool Interrupted() {
    try {
        Check_For_Inspector_Interruption();
    } catch (...) {
        return true;
    }
    return false;
}

int ProgressHandler(void*) {
    return Interrupted() ? 1 : 0;
}

} // namespace

SQLiteConnection OpenDatabase(const FileLocation& location) {
    // The reader's own busy handler waits within the limits, asking the interruption check before
    // each pause and as it reads the owner's log.
    SQLite::AutoDatabase database = OpenSQLiteDatabase(location, {busyTime, &Interrupted});
    sqlite3_progress_handler(database.Get(), progressInstructions, &ProgressHandler, nullptr);
    sqlite3_limit(database.Get(), SQLITE_LIMIT_ATTACHED, 0);
    return std::make_shared<SQLite::AutoDatabase>(std::move(database));
}

PreparedStatement::PreparedStatement(SQLiteConnection connection, const std::string& sql,
                                     const UStringRef<UTF8>* parameter)
    : connection_(std::move(connection)),
      statement_(SQLite::prepare(connection_->Get(), sql.c_str(), -1)) {
    if (statement_.Get() != nullptr && sqlite3_stmt_readonly(statement_.Get()) == 0)
        SQLite::ThrowError(SQLITE_READONLY, static_cast<sqlite3*>(nullptr));
    if (parameter != nullptr) SQLite::bind(statement_.Get(), 1, *parameter);
    stepper_ = std::make_unique<SQLite::Stepper>(statement_.Get());
}

std::int32_t PreparedStatement::StorageClassAt(std::int32_t index) const {
    return HasRow() ? SQLite::column_type(statement_.Get(), index) : SQLITE_NULL;
}

PreparedStatement::~PreparedStatement() = default;

sqlite_db::sqlite_db(const FileLocation& location)
    : location_(location), connection_(OpenDatabase(location)) {}

sqlite_db::sqlite_db(const UStringRef<UTF8>& path) : sqlite_db(FileLocation(path)) {}

sqlite_table::sqlite_table(const UStringRef<UTF8>& name, const sqlite_db& database)
    : name_(AsPlainInspectorString(ConstData(name.begin(), name.end()))),
      connection_(database.Connection()) {}

sqlite_statement::sqlite_statement(const sqlite_db& database, const std::string& sql)
    : statement_(std::make_shared<PreparedStatement>(database.Connection(), sql)) {}

std::string QuotedIdentifier(const UStringRef<UTF8>& name) {
    std::string quoted = "`";
    for (const std::uint8_t byte : name) {
        if (byte == '`') quoted += '`';
        quoted += static_cast<char>(byte);
    }
    return quoted + "`";
}
