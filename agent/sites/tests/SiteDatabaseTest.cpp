// The site database in a temporary data folder: schema creation, the connection's settings, the
// column encodings, the unique file names, site deletion (also while another process writes)
// and the shared statements.
#include "agent/sites/Site.h"
#include "foundation/core/textview/StdTextViews.h"

#include "files/storage/StoragePath.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

long long Count(sqlite3* db, const std::string& sql) {
    SQLite::AutoStmt statement = SQLite::prepare(db, sql.c_str(), -1);
    SQLite::Stepper step(statement);
    return SQLite::column_int64(statement, 0);
}

std::string TextOf(sqlite3* db, const std::string& sql) {
    SQLite::AutoStmt statement = SQLite::prepare(db, sql.c_str(), -1);
    SQLite::Stepper step(statement);
    const unsigned char* text = SQLite::column_text(statement, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

int CountCommits(void* counter) {
    ++*static_cast<int*>(counter);
    return 0;
}

class SiteDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
    }
    void TearDown() override {
        Site::CloseSiteDataDb();
        Site::SetHooks({});
        StoragePath::Reset();
    }
    static FileLocation DbLocation() { return StoragePath::GetSiteDataDbLocation(); }

    Testing::TemporaryFolder storage;
};

TEST_F(SiteDatabaseTest, SchemaIsCreatedInTwoSteps) {
    const struct {
        const char* existing;
        int commits;
    } cases[] = {
        {"", 2},
        {"CREATE TABLE SITEDATA_INFO (SiteName TEXT PRIMARY KEY);"
         "CREATE TABLE MESSAGEFILE_INFO (Site_Name TEXT);"
         "CREATE TABLE SIDELINED_STATE (Site_Name TEXT);"
         "CREATE TABLE NOTATION_FILE (Site_Name TEXT);",
         1},
    };
    for (const auto& c : cases) {
        unlink(DbLocation().LibPath().begin());
        SQLite::AutoDatabase db = OpenSQLiteDatabase(DbLocation());
        if (*c.existing) SQLite::exec(db, c.existing);
        int commits = 0;
        sqlite3_commit_hook(db, &CountCommits, &commits);
        CreateSiteDataSchema(db);
        EXPECT_EQ(commits, c.commits) << c.existing;
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 5);
        commits = 0;
        CreateSiteDataSchema(db);
        EXPECT_EQ(commits, 0);
    }
}

TEST_F(SiteDatabaseTest, ConnectionSettings) {
    Site::SetHooks({nullptr, [] { return 1234u; }, nullptr});
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
    EXPECT_EQ(TextOf(db, "pragma journal_mode"), "wal");
    EXPECT_EQ(Count(db, "pragma journal_size_limit"), 0);
    EXPECT_EQ(Count(db, "pragma synchronous"), 1);
    EXPECT_EQ(Count(db, "pragma cache_size"), 1234);
    Site::SetHooks({});
    SQLite::AutoDatabase second = Site::OpenSiteDataDb(DbLocation());
    EXPECT_EQ(Count(second, "pragma cache_size"), 5000);
    const AutoUString<UTF8> pragma = GenerateCacheSizePragma(42);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pragma.Ref().begin()),
                          pragma.Ref().SizeInUnits()),
              "pragma cache_size=42");
}

TEST_F(SiteDatabaseTest, ColumnEncodings) {
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
    SQLite::exec(db, "INSERT INTO MESSAGEFILE_INFO VALUES ('s', 'a', 1, 4294967296, 0, 0);"
                     "INSERT INTO MESSAGEFILE_INFO VALUES ('s', 'b', 2, -1, 0, 0);"
                     "INSERT INTO MESSAGEFILE_INFO VALUES ('s', 'c', 3, 4294967295, 0, 0);"
                     "INSERT INTO SITEDATA_INFO (SiteName) VALUES ('n');");
    SQLite::AutoStmt sizes =
        SQLite::prepare(db, "SELECT File_Size FROM MESSAGEFILE_INFO ORDER BY File_Id", -1);
    SQLite::Stepper step(sizes);
    for (int row = 0; row < 2; ++row, step.step()) {
        try {
            SQLite::column<std::uint32_t>(sizes, 0);
            ADD_FAILURE() << "row " << row;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "SQLite integer value out of range");
        }
    }
    EXPECT_EQ(SQLite::column<std::uint32_t>(sizes, 0), 4294967295u);

    SQLite::AutoStmt nulls = SQLite::prepare(db, "SELECT SiteURL, Position FROM SITEDATA_INFO", -1);
    SQLite::Stepper nullRow(nulls);
    EXPECT_TRUE(SQLite::column<UStringRef<UTF8>>(nulls, 0).IsEmpty());
    EXPECT_EQ(SQLite::column<std::uint32_t>(nulls, 1), 0u);

    const struct {
        ManyVersion version;
        std::vector<std::uint8_t> blob;
    } versions[] = {{ManyVersion{2, 5}, {2, 2, 0, 0, 0, 5, 0, 0, 0}}, {ManyVersion(), {0}}};
    for (const auto& v : versions) {
        SQLite::AutoStmt select = SQLite::prepare(db, "SELECT ?", -1);
        SQLite::bind(select, 1, v.version);
        SQLite::Stepper blobRow(select);
        const ConstData blob = SQLite::column_blob(select, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()), v.blob);
    }
    std::vector<std::uint8_t> oversized(1 + 129 * 4, 1);
    oversized[0] = 129;
    SQLite::AutoStmt select = SQLite::prepare(db, "SELECT ?", -1);
    SQLite::bind_blob(select, 1, ConstData(oversized.data(), oversized.data() + oversized.size()),
                      SQLITE_TRANSIENT);
    SQLite::Stepper blobRow(select);
    EXPECT_THROW(SQLite::column<ManyVersion>(select, 0), RequiredValueWouldOverflow);
}

TEST_F(SiteDatabaseTest, FileNamesAreUniquePerSiteIgnoringCase) {
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
    SQLite::exec(db, "INSERT INTO MESSAGEFILE_INFO VALUES ('s', 'File.zqv', 1, 0, 0, 0);"
                     "INSERT INTO MESSAGEFILE_INFO VALUES ('t', 'FILE.ZQV', 1, 0, 0, 0);");
    EXPECT_THROW(SQLite::exec(db, "INSERT INTO MESSAGEFILE_INFO VALUES ('s', 'FILE.zqv', 2, 0, "
                                  "0, 0);"),
                 SQLite::Error);
}

void FillSite(sqlite3* db, const std::string& name) {
    SQLite::exec(db, ("INSERT INTO SITEDATA_INFO (SiteName) VALUES ('" + name +
                      "');INSERT INTO MESSAGEFILE_INFO VALUES ('" + name +
                      "', 'f', 1, 0, 0, 0);INSERT INTO NOTATION_FILE VALUES ('" + name +
                      "', 1, 0, x'00');INSERT INTO SIDELINED_STATE VALUES ('" + name +
                      "', 1, 0, x'00');")
                         .c_str());
}

long long Rows(sqlite3* db, const std::string& name) {
    long long total = 0;
    for (const char* table : {"MESSAGEFILE_INFO", "NOTATION_FILE", "SIDELINED_STATE"})
        total += Count(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE Site_Name = '" +
                               name + "'");
    return total + Count(db, "SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = '" + name + "'");
}

TEST_F(SiteDatabaseTest, DeleteAllDataInDbRemovesAllFourOrNone) {
    {
        SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
        FillSite(db, "a");
        FillSite(db, "b");
    }
    Site::DeleteAllDataInDb(StdToUTF8Ref("a"));
    Site::DeleteAllDataInDb(StdToUTF8Ref("nothing"));
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
    EXPECT_EQ(Rows(db, "a"), 0);
    EXPECT_EQ(Rows(db, "b"), 4);

    // A failing third deletion undoes the first two.
    SQLite::exec(db, "CREATE TRIGGER refuse BEFORE DELETE ON NOTATION_FILE BEGIN SELECT "
                     "RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(Site::DeleteAllDataInDb(StdToUTF8Ref("b")), SQLite::Error);
    EXPECT_EQ(Rows(db, "b"), 4);
}

TEST_F(SiteDatabaseTest, DeletionWhileAnotherProcessWrites) {
    {
        SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
        FillSite(db, "gone");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
            for (int i = 0; i < 200; ++i)
                FillSite(db, "w" + std::to_string(i));
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    for (int i = 0; i < 20; ++i)
        Site::DeleteAllDataInDb(StdToUTF8Ref("gone"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(DbLocation());
    EXPECT_EQ(Rows(db, "gone"), 0);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM SITEDATA_INFO"), 200);
}

TEST_F(SiteDatabaseTest, SharedStatementsArePreparedPerConnection) {
    const std::uint32_t before = Site::PreparedStatementRounds();
    sqlite3_stmt* insert = Site::GetInsertMessageFileInfoStmt();
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(Site::GetMaxFileIdStmt(), Site::GetMaxFileIdStmt());
    EXPECT_EQ(Site::PreparedStatementRounds(), before + 1);
    EXPECT_EQ(sqlite3_bind_parameter_count(insert), 6);
    EXPECT_EQ(sqlite3_bind_parameter_count(Site::GetInsertNotationsStmt()), 4);
    EXPECT_EQ(sqlite3_bind_parameter_count(Site::GetInsertSideLinedStmt()), 4);
    Site::CloseSiteDataDb();
    Site::GetSiteNotationCountStmt();
    EXPECT_EQ(Site::PreparedStatementRounds(), before + 2);
    Site::ForceCheckpoint();
}

TEST_F(SiteDatabaseTest, HandlersFollowTheCpuBudget) {
    EXPECT_EQ(ProgressHandler(nullptr), 0);
    EXPECT_EQ(BusyHandler(nullptr, 7), 1);
    Site::SetHooks({[] { throw std::runtime_error("over budget"); }, nullptr, nullptr});
    EXPECT_EQ(ProgressHandler(nullptr), 1);
    EXPECT_EQ(BusyHandler(nullptr, 7), 0);
}

} // namespace
