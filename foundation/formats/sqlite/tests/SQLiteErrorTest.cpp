// SQLite errors: the composed text with the primary and extended code, ThrowError's rule for
// non-zero codes, and copies across threads.
#include "foundation/formats/sqlite/SQLiteError.h"

#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace SQLiteTest;

TEST(SQLiteError, TheTextEndsWithThePrimaryCodeAndItsRefinement) {
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {5, "database is locked (SQLite error 0-5)"},
        {266, "database is locked (SQLite error 1-10)"},
        {1555, "database is locked (SQLite error 6-19)"},
        {0, "database is locked (SQLite error 0-0)"},
        {0xFFFFFFFF, "database is locked (SQLite error 16777215-255)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(SQLite::Error(c.code, U8("database is locked")).uwhat()), c.text);
    EXPECT_STREQ(SQLite::Error(266, U8("x")).what(), "x (SQLite error 1-10)");
}

TEST(SQLiteError, ThrowErrorThrowsForEveryNonZeroCodeWithTheConnectionsMessage) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const SQLite::AutoDatabase owner(db);
    EXPECT_NO_THROW(SQLite::ThrowError(0, db));
    EXPECT_EQ(ErrorText([&] { SQLite::ThrowError(SQLITE_ROW, db); }),
              "not an error (SQLite error 0-100)");
    EXPECT_THROW(SQLite::ThrowError(SQLITE_DONE, db), SQLite::Error);
    EXPECT_NE(sqlite3_exec(db, "select * from missing", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(ErrorText([&] { SQLite::ThrowError(SQLITE_ERROR, db); }),
              "no such table: missing (SQLite error 0-1)");
}

TEST(SQLiteError, WithoutAConnectionTheMessageIsSQLitesTextForTheCode) {
    EXPECT_EQ(ErrorText([] { SQLite::ThrowError(SQLITE_MISUSE, static_cast<sqlite3*>(nullptr)); }),
              "bad parameter or other API misuse (SQLite error 0-21)");
    EXPECT_EQ(
        ErrorText([] { SQLite::ThrowError(SQLITE_BUSY, static_cast<sqlite3_stmt*>(nullptr)); }),
        "database is locked (SQLite error 0-5)");
}

TEST(SQLiteError, ACopyThrownOnAnotherThreadIsStillAnSQLiteError) {
    AutoPtr<CaughtException> copy;
    try {
        throw SQLite::Error(266, U8("disk I/O error"));
    } catch (...) {
        copy = CopyCurrentException();
    }
    std::string text;
    std::thread other([&] {
        try {
            copy->ThrowACopy();
        } catch (const SQLite::Error& error) {
            text = Text(error.uwhat());
        } catch (...) {
        }
    });
    other.join();
    EXPECT_EQ(text, "disk I/O error (SQLite error 1-10)");
}

} // namespace
