// Damaged database files: random bytes, a valid header over damaged pages, truncated files and
// empty files. Every failure must be an SQLite::Error, never a crash.
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace {

using namespace SQLiteTest;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Opens `path` read-write and read-only and runs the usual reads; each must work or throw
// SQLite::Error. Returns how many of them failed.
int FailuresReading(const std::string& path) {
    int failures = 0;
    const auto attempt = [&](auto action) {
        try {
            action();
        } catch (const SQLite::Error&) {
            ++failures;
        }
    };
    for (const ConnectionType type : {ReadOnly, ReadWrite}) {
        attempt([&] {
            const SQLite::AutoDatabase db =
                OpenSQLiteDatabase(FileLocation(U(path)), TimeInterval::Zero(), type);
            attempt([&] { SQLite::DatabaseSchema(db); });
            attempt([&] { QueryInteger(db, "select count(*) from t"); });
            attempt([&] {
                const SQLite::AutoStmt stmt = SQLite::prepare(db, "select * from t", -1);
                for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step())
                    SQLite::column<UStringRef<UTF8>>(stmt, 0);
            });
            attempt([&] { SQLite::exec(db, "pragma integrity_check"); });
        });
    }
    return failures;
}

// A database with one table of a few hundred rows, spread over several pages.
std::string MakeDatabase(const std::string& path) {
    {
        const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
        SQLite::exec(db, "create table t(x text); create index tx on t(x)");
        SQLite::exec(db, "with recursive n(i) as (select 1 union all select i + 1 from n "
                         "where i < 500) insert into t select printf('row %08d', i) from n");
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SQLiteCorruptionTest : public DatabaseTest {};

TEST_F(SQLiteCorruptionTest, RandomBytesAreNotADatabase) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const std::string path =
            folder.WriteFile("random" + std::to_string(seed), RandomBytes(512 * seed, seed));
        EXPECT_GT(FailuresReading(path), 0) << seed;
        const SQLite::AutoDatabase db = SQLite::open_read_only(path.c_str());
        EXPECT_EQ(ErrorText([&] { SQLite::DatabaseSchema(db); }),
                  "file is not a database (SQLite error 0-26)")
            << seed;
    }
}

TEST_F(SQLiteCorruptionTest, DamagedPagesBehindAValidHeaderFailAsErrors) {
    const std::string good = MakeDatabase(DatabasePath());
    ASSERT_GT(good.size(), 4096u * 4);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::string damaged = good;
        // Keep the first page (header and schema), scramble a stretch of the pages behind it.
        const std::size_t page = 1 + seed % (good.size() / 4096 - 1);
        const std::string noise = RandomBytes(2048, seed);
        damaged.replace(page * 4096 + (seed * 97) % 2048, noise.size(), noise);
        const std::string path = folder.WriteFile("damaged" + std::to_string(seed), damaged);
        FailuresReading(path);
    }
}

TEST_F(SQLiteCorruptionTest, ADamagedSchemaPageFailsAsAnError) {
    std::string damaged = MakeDatabase(DatabasePath());
    const std::string noise = RandomBytes(3000, 7);
    damaged.replace(100, noise.size(), noise);
    const std::string path = folder.WriteFile("schema", damaged);
    EXPECT_GT(FailuresReading(path), 0);
}

TEST_F(SQLiteCorruptionTest, ATruncatedDatabaseFailsAsAnError) {
    const std::string good = MakeDatabase(DatabasePath());
    for (const std::size_t size :
         {std::size_t{50}, std::size_t{100}, std::size_t{4096 + 10}, good.size() / 2}) {
        const std::string path =
            folder.WriteFile("truncated" + std::to_string(size), good.substr(0, size));
        FailuresReading(path);
    }
    const std::string path = folder.WriteFile("half", good.substr(0, good.size() / 2));
    EXPECT_GT(FailuresReading(path), 0);
}

TEST_F(SQLiteCorruptionTest, AnEmptyFileIsAnEmptyDatabase) {
    const std::string path = folder.WriteFile("empty.db", "");
    const SQLite::AutoDatabase db = SQLite::open_read_only(path.c_str());
    EXPECT_EQ(SQLite::DatabaseSchema(db), "");
    EXPECT_EQ(ErrorText([&] { SQLite::exec(db, "select * from t"); }),
              "no such table: t (SQLite error 0-1)");
}

} // namespace
