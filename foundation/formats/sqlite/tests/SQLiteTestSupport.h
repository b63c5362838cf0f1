// Helpers shared by the SQLite layer's tests: texts as standard strings, a database in a
// temporary folder, and counting rows.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/text/strings/AutoUString.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace SQLiteTest {

inline std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

inline UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// The text of the exception that `action` throws as SQLite::Error ("" when it throws none).
template <class Action>
std::string ErrorText(Action action) {
    try {
        action();
    } catch (const SQLite::Error& error) {
        return Text(error.uwhat());
    }
    return "";
}

inline bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The single integer the query answers.
inline long long QueryInteger(sqlite3* db, const char* sql) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, sql, -1);
    SQLite::Stepper stepper(stmt);
    EXPECT_TRUE(stepper.HasRow()) << sql;
    return SQLite::column_int64(stmt, 0);
}

// A fixture with a temporary folder and the path of a database file inside it.
class DatabaseTest : public ::testing::Test {
protected:
    std::string DatabasePath(const std::string& name = "test.db") const {
        return folder.Child(name);
    }

    Testing::TemporaryFolder folder;
};

} // namespace SQLiteTest
