// SQLite::Error: the exception for a failed SQLite call, and ThrowError, which turns a result
// code into it. The text is SQLite's message followed by the code, split into the primary code
// (low 8 bits) and its refinement (the extended result codes, bit 8 and up):
//
//     database is locked (SQLite error 0-5)
//     disk I/O error (SQLite error 1-10)        for the extended code 266 = 1 * 256 + 10
//
// The code reaches the caller only inside that text.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <sqlite3.h>

#include <cstdint>

namespace SQLite {

class Error : public ExceptionPL {
public:
    Error(std::uint32_t code, UStringRef<UTF8> message);
};

// Nothing for 0; any other code (100 and 101 included) throws Error with the connection's
// current message (sqlite3_errmsg). Give it only results of calls that answer 0 on success.
// Without a connection the message is SQLite's standard text for the code.
void ThrowError(int code, sqlite3* db);
// The same with the statement's connection.
void ThrowError(int code, sqlite3_stmt* stmt);

} // namespace SQLite
