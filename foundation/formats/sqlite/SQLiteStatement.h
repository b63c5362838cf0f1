// Prepared statements: preparing, the checked binders of parameters (numbered from 1) and the
// readers of the current row's columns (numbered from 0). Stepper.h steps a statement;
// SQLiteBinder.h converts the system's value types.
//
// The column readers are unchecked and never throw, whatever the index or the statement's
// position; of the column operations only column_name checks. The binders throw Error through
// the statement's connection.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/sqlite/AutoStmt.h"
#include "foundation/text/strings/AutoUString.h"

#include <sqlite3.h>

namespace SQLite {

// Prepares the first statement of `sql` (`length` bytes; -1: up to its NUL); the rest of the
// text is ignored. A text without any statement (empty, blanks, comments) gives an empty
// AutoStmt, and stepping that fails.
AutoStmt prepare(sqlite3* db, const char* sql, int length);

int column_count(sqlite3_stmt* stmt);
// The name of result column `index`, taken as UTF-8. When SQLite gives none (the index is not a
// result column, or memory ran out) throws as ThrowError(SQLITE_NOMEM, stmt) does.
AutoUString<UTF8> column_name(sqlite3_stmt* stmt, int index);

int column_int(sqlite3_stmt* stmt, int index);
long long column_int64(sqlite3_stmt* stmt, int index);
double column_double(sqlite3_stmt* stmt, int index);
// NUL-terminated UTF-8, or null for SQL NULL.
const unsigned char* column_text(sqlite3_stmt* stmt, int index);
// The storage class: 1 integer, 2 float, 3 text, 4 blob, 5 null.
int column_type(sqlite3_stmt* stmt, int index);
// The column's bytes; valid until the next step, reset or finalisation.
ConstData column_blob(sqlite3_stmt* stmt, int index);

void bind_int(sqlite3_stmt* stmt, int index, int value);
void bind_int64(sqlite3_stmt* stmt, int index, long long value);
void bind_double(sqlite3_stmt* stmt, int index, double value);
void bind_null(sqlite3_stmt* stmt, int index);
// `length` bytes of `text` (-1: up to its NUL). Pass SQLITE_TRANSIENT as the destructor to have
// SQLite copy the bytes. A null `text` binds SQL NULL.
void bind_text(sqlite3_stmt* stmt, int index, const char* text, int length,
               void (*destructor)(void*));
// The view's bytes; an empty or inverted view binds the empty blob, never SQL NULL.
void bind_blob(sqlite3_stmt* stmt, int index, ConstData bytes, void (*destructor)(void*));

} // namespace SQLite
