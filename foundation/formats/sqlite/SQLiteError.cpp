// The SQLite error text, and its copier, so that a database failure on a worker thread can be
// thrown again, as itself, on the thread that waits for it.
#include "foundation/formats/sqlite/SQLiteError.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

namespace SQLite {

namespace {

const ExceptionCopierRegistration<Error> errorCopier;

AutoUString<UTF8> ComposedText(std::uint32_t code, UStringRef<UTF8> message) {
    const std::string suffix =
        " (SQLite error " + std::to_string(code >> 8) + "-" + std::to_string(code & 0xFFu) + ")";
    AutoUString<UTF8> text = MakeUString(message);
    text += EncodingCast<UStringRef<UTF8>>(suffix);
    return text;
}

} // namespace

Error::Error(std::uint32_t code, UStringRef<UTF8> message)
    : ExceptionPL(ComposedText(code, message).Ref()) {}

void ThrowError(int code, sqlite3* db) {
    if (code == 0) return;
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(static_cast<std::uint32_t>(code), EncodingCast<UStringRef<UTF8>>(message));
}

void ThrowError(int code, sqlite3_stmt* stmt) {
    ThrowError(code, stmt ? sqlite3_db_handle(stmt) : nullptr);
}

} // namespace SQLite
