// Helpers of the history database tests: a database file in a temporary folder under the
// locale of the test's parameter, a logger that keeps its lines, and raw SQL on the file beside
// the objects under test.
#pragma once

#include "agent/eval/history/ActionHistoryIO.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace historytests {

class RecordingLogger : public ActionHistoryLogger {
public:
    void Log(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The permission bits of the file, or -1 when there is none.
inline int Mode(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Every row of `sql` on the file at `path`, its columns joined by "|" (NULL as "NULL").
inline std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
    const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
    const SQLite::AutoStmt stmt = SQLite::prepare(db, sql.c_str(), -1);
    std::vector<std::string> rows;
    for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step()) {
        std::string row;
        for (int i = 0; i < SQLite::column_count(stmt); ++i) {
            if (i != 0) row += '|';
            const unsigned char* text = SQLite::column_text(stmt, i);
            row += text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
        }
        rows.push_back(row);
    }
    return rows;
}

inline void Exec(const std::string& path, const std::string& sql) {
    const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
    SQLite::exec(db, sql.c_str());
}

// A database in a fresh folder, with the process's check forgotten around each test, under the
// locale of the parameter ("C" or "C.UTF-8").
class HistoryFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        ForgetCheck();
    }
    void TearDown() override { ForgetCheck(); }
    static void ForgetCheck() { *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false; }
    static bool Checked() { return *ActionHistoryIO::s_initialConsistencyCheck.Acquire(); }

    FileLocation Location() const { return FileLocation(StdToUTF8Ref(path)); }
    std::vector<std::string> Rows(const std::string& sql) const {
        return historytests::Rows(path, sql);
    }
    void Exec(const std::string& sql) const { historytests::Exec(path, sql); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    // The database file; a fixture for another database names its own.
    std::string path = folder.Child("ActionHistory.db");
    const std::string backup = path + ".bak";
    RecordingLogger logger;
};

} // namespace historytests
