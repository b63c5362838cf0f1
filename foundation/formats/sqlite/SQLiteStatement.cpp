// Preparing statements, reading columns and binding parameters: thin checked wrappers over the
// SQLite calls of the same names.
#include "foundation/formats/sqlite/SQLiteStatement.h"

#include "foundation/formats/sqlite/SQLiteError.h"

namespace SQLite {

AutoStmt prepare(sqlite3* db, const char* sql, int length) {
    sqlite3_stmt* stmt = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, length, &stmt, nullptr);
    AutoStmt owner(stmt);
    ThrowError(result, db);
    return owner;
}

int column_count(sqlite3_stmt* stmt) {
    return sqlite3_column_count(stmt);
}

AutoUString<UTF8> column_name(sqlite3_stmt* stmt, int index) {
    const char* name = sqlite3_column_name(stmt, index);
    if (!name) ThrowError(SQLITE_NOMEM, stmt);
    return MakeUString(EncodingCast<UStringRef<UTF8>>(name));
}

int column_int(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_int(stmt, index);
}

long long column_int64(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_int64(stmt, index);
}

double column_double(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_double(stmt, index);
}

const unsigned char* column_text(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_text(stmt, index);
}

int column_type(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_type(stmt, index);
}

ConstData column_blob(sqlite3_stmt* stmt, int index) {
    // The bytes first, then their count, as SQLite asks.
    const void* bytes = sqlite3_column_blob(stmt, index);
    const int length = sqlite3_column_bytes(stmt, index);
    if (!bytes || length <= 0) return ConstData();
    return ConstData(bytes, static_cast<std::size_t>(length));
}

void bind_int(sqlite3_stmt* stmt, int index, int value) {
    ThrowError(sqlite3_bind_int(stmt, index, value), stmt);
}

void bind_int64(sqlite3_stmt* stmt, int index, long long value) {
    ThrowError(sqlite3_bind_int64(stmt, index, value), stmt);
}

void bind_double(sqlite3_stmt* stmt, int index, double value) {
    ThrowError(sqlite3_bind_double(stmt, index, value), stmt);
}

void bind_null(sqlite3_stmt* stmt, int index) {
    ThrowError(sqlite3_bind_null(stmt, index), stmt);
}

void bind_text(sqlite3_stmt* stmt, int index, const char* text, int length,
               void (*destructor)(void*)) {
    ThrowError(sqlite3_bind_text(stmt, index, text, length, destructor), stmt);
}

void bind_blob(sqlite3_stmt* stmt, int index, ConstData bytes, void (*destructor)(void*)) {
    // A null pointer would bind SQL NULL instead of the empty blob. Only a copied or static
    // range may be replaced: SQLite hands any other pointer to the caller's destructor.
    const bool copied = destructor == SQLITE_TRANSIENT || destructor == SQLITE_STATIC;
    const void* start = copied && !bytes.Start() ? "" : static_cast<const void*>(bytes.Start());
    ThrowError(sqlite3_bind_blob64(stmt, index, start, bytes.Size(), destructor), stmt);
}

} // namespace SQLite
