// The site database: connections, schema, the shared statements and site deletion.
#include "agent/sites/Site.h"

#include "files/storage/StoragePath.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/Transaction.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

Site::Hooks hooks;

// The busy handler's pause per call.
constexpr useconds_t cBusyPauseMicroseconds = 5000;

const char* const cStatements[15] = {
    "SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = ?",
    "SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE Site_Name = ?",
    "SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ?",
    "SELECT NotationBuffer FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ? ORDER BY "
    "Sequence_Number",
    "SELECT NotationBuffer FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ? AND "
    "Sequence_Number = ?",
    "SELECT NotationBuffer, Sequence_Number FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = "
    "? ORDER BY Sequence_Number",
    "SELECT Inspection_Fingerprint FROM SIDELINED_STATE where Site_Name = ? AND File_Id = ?",
    "SELECT File_Name, File_Id, File_Size, File_Date, File_Bits FROM MESSAGEFILE_INFO WHERE "
    "Site_Name = ? ORDER BY File_Id",
    "INSERT INTO NOTATION_FILE ( Site_Name, File_Id, Sequence_Number, NotationBuffer ) values "
    "( ?, ?, ?, ? )",
    "INSERT INTO MESSAGEFILE_INFO ( Site_Name, File_Name, File_Id, File_Size, File_Date, "
    "File_Bits ) values ( ?, ?, ?, ?, ?, ? )",
    "INSERT INTO SIDELINED_STATE ( Site_Name, File_id, Sequence_Number, Inspection_Fingerprint "
    ") values ( ?, ?, ?, ? )",
    "DELETE FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ?",
    "DELETE FROM SIDELINED_STATE WHERE Site_Name = ? AND File_Id = ?",
    "DELETE FROM MESSAGEFILE_INFO WHERE Site_Name = ?",
    "SELECT MAX(File_id) from NOTATION_FILE WHERE Site_Name = ?",
};

enum StatementIndex {
    siteNotationCount,
    siteMessageCount,
    selectNotationsCount,
    selectNotationsOrdered,
    selectNotationsBySequence,
    selectNotationBufferAndSequence,
    selectSideLined,
    selectMessageFileInfo,
    insertNotations,
    insertMessageFileInfo,
    insertSideLined,
    deleteNotations,
    deleteSideLined,
    deleteMessageFileInfo,
    maxFileId,
};

// The shared connection and its statements; the statements go first.
struct Shared {
    SQLite::AutoDatabase db;
    std::array<SQLite::AutoStmt, 15> statements;
    bool preparedStmtInitialized = false;
    std::uint32_t rounds = 0;

    ~Shared() { Close(); }
    void Close() {
        for (SQLite::AutoStmt& statement : statements)
            statement = SQLite::AutoStmt();
        db = SQLite::AutoDatabase();
        preparedStmtInitialized = false;
    }
};

Shared& TheShared() {
    static Shared shared;
    return shared;
}

sqlite3_stmt* Statement(StatementIndex index) {
    Site::BuildPreparedStmts();
    return TheShared().statements[index];
}

const char* const cSiteTables =
    "CREATE TABLE IF NOT EXISTS SITEDATA_INFO ( SiteName TEXT PRIMARY KEY, SiteVersion TEXT, "
    "SiteType TEXT, SiteURL TEXT, Position INTEGER, SiteReplyTo TEXT, Stats_StartDate INTEGER, "
    "Stats_LastDate INTEGER, Stats_LastScheduled INTEGER, ScheduleOption INTEGER, "
    "ScheduleUserRepeat INTEGER, SchedulePublisherRepeat INTEGER, CurrentVersion INTEGER, "
    "CurrentManyVersion BLOB, Stats_TotalEvaluationTime INTEGER, Stats_NumberOfEvaluations "
    "INTEGER, Stats_LastStatus INTEGER, Protect INTEGER, Stats_FailuresCount INTEGER, "
    "Stats_SkipGatheringCount INTEGER, OriginatingClientVersion TEXT, XForm115Faults INTEGER, "
    "LastCountedTag INTEGER, SiteFlagsTag INTEGER, CheckValue INTEGER );"
    "CREATE TABLE IF NOT EXISTS MESSAGEFILE_INFO ( Site_Name TEXT, File_Name TEXT COLLATE "
    "NOCASE, File_Id INTEGER, File_Size INTEGER, File_Date INTEGER, File_Bits INTEGER, "
    "UNIQUE(Site_Name, File_Name) );"
    "CREATE TABLE IF NOT EXISTS SIDELINED_STATE ( Site_Name TEXT, File_Id INTEGER, "
    "Sequence_Number INTEGER, Inspection_Fingerprint BLOB, UNIQUE(Site_Name, File_Id, "
    "Sequence_Number) );"
    "CREATE TABLE IF NOT EXISTS NOTATION_FILE ( Site_Name TEXT, File_Id INTEGER, "
    "Sequence_Number INTEGER, NotationBuffer BLOB, UNIQUE(Site_Name, File_Id, Sequence_Number) "
    ");";

const char* const cAllowedSitesTable =
    "CREATE TABLE IF NOT EXISTS ALLOWED_SITES ( SiteURL TEXT PRIMARY KEY );";

void Balance() {
    if (hooks.balance) hooks.balance();
}

std::uint32_t MaxCacheSize() {
    return hooks.maxCacheSize ? hooks.maxCacheSize() : 5000;
}

void ExecText(sqlite3* db, const AutoUString<UTF8>& text) {
    const std::string sql(reinterpret_cast<const char*>(text.Ref().begin()),
                          text.Ref().SizeInUnits());
    SQLite::exec(db, sql.c_str());
}

} // namespace

void Site::SetHooks(Hooks newHooks) {
    hooks = std::move(newHooks);
}

std::vector<std::string> Site::MissingHooks() {
    std::vector<std::string> missing;
    if (!hooks.balance) missing.emplace_back("site database hook balance");
    if (!hooks.maxCacheSize) missing.emplace_back("site database hook maxCacheSize");
    if (!hooks.minCacheSize) missing.emplace_back("site database hook minCacheSize");
    return missing;
}

int ProgressHandler(void*) {
    try {
        Balance();
        return 0;
    } catch (...) {
        return 1;
    }
}

int BusyHandler(void*, int) {
    try {
        Balance();
    } catch (...) {
        return 0;
    }
    usleep(cBusyPauseMicroseconds);
    return 1;
}

AutoUString<UTF8> GenerateCacheSizePragma(std::uint32_t pages) {
    const std::string text = "pragma cache_size=" + std::to_string(pages);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return MakeUString(UStringRef<UTF8>(bytes, bytes + text.size()));
}

void CreateSiteDataSchema(sqlite3* db) {
    const std::string schema = SQLite::DatabaseSchema(db);
    if (schema.empty()) {
        SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
        SQLite::exec(db, cSiteTables);
        transaction.CommitWithRetry();
    }
    if (schema.find("ALLOWED_SITES") == std::string::npos) {
        SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
        SQLite::exec(db, cAllowedSitesTable);
        transaction.CommitWithRetry();
    }
}

SQLite::AutoDatabase Site::OpenSiteDataDb(const FileLocation& location) {
    SQLite::AutoDatabase db = OpenSQLiteDatabase(location);
    SQLite::ThrowError(sqlite3_busy_handler(db, &BusyHandler, nullptr), db.Get());
    sqlite3_progress_handler(db, 100, &ProgressHandler, nullptr);
    CreateSiteDataSchema(db);
    SQLite::exec(db, "pragma journal_mode=WAL");
    SQLite::exec(db, "pragma journal_size_limit=0");
    SQLite::exec(db, "pragma synchronous=NORMAL");
    ExecText(db, GenerateCacheSizePragma(MaxCacheSize()));
    return db;
}

sqlite3* Site::GetSiteDataDb() {
    Shared& shared = TheShared();
    if (shared.db.IsEmpty()) {
        shared.preparedStmtInitialized = false;
        shared.db = OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    }
    return shared.db;
}

void Site::BuildPreparedStmts() {
    sqlite3* db = GetSiteDataDb();
    Shared& shared = TheShared();
    if (shared.preparedStmtInitialized) return;
    for (std::size_t i = 0; i < shared.statements.size(); ++i)
        shared.statements[i] = SQLite::prepare(db, cStatements[i], -1);
    shared.preparedStmtInitialized = true;
    ++shared.rounds;
}

void Site::ForceCheckpoint() {
    SQLite::exec(GetSiteDataDb(), "pragma wal_checkpoint(TRUNCATE)");
}

void Site::CloseSiteDataDb() {
    TheShared().Close();
}

std::uint32_t Site::PreparedStatementRounds() {
    return TheShared().rounds;
}

void Site::DeleteAllDataInDb(const UStringRef<UTF8>& siteName) {
    static const char* const deletions[] = {
        "DELETE FROM SITEDATA_INFO WHERE SiteName = ?",
        "DELETE FROM MESSAGEFILE_INFO WHERE Site_Name = ?",
        "DELETE FROM NOTATION_FILE WHERE Site_Name = ?",
        "DELETE FROM SIDELINED_STATE WHERE Site_Name = ?",
    };
    SQLite::AutoDatabase db = OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    {
        std::array<SQLite::AutoStmt, 4> statements;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            statements[i] = SQLite::prepare(db, deletions[i], -1);
            SQLite::bind(statements[i], 1, siteName);
        }
        SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
        for (SQLite::AutoStmt& statement : statements)
            SQLite::Stepper run(statement);
        transaction.CommitWithRetry();
    }
}

sqlite3_stmt* Site::GetSiteNotationCountStmt() {
    return Statement(siteNotationCount);
}
sqlite3_stmt* Site::GetSiteMessageCountStmt() {
    return Statement(siteMessageCount);
}
sqlite3_stmt* Site::GetSelectNotationsCountStmt() {
    return Statement(selectNotationsCount);
}
sqlite3_stmt* Site::GetSelectNotationsOrderedStmt() {
    return Statement(selectNotationsOrdered);
}
sqlite3_stmt* Site::GetSelectNotationsBySequenceStmt() {
    return Statement(selectNotationsBySequence);
}
sqlite3_stmt* Site::GetSelectNotationBufferAndSequenceStmt() {
    return Statement(selectNotationBufferAndSequence);
}
sqlite3_stmt* Site::GetSelectSideLinedStmt() {
    return Statement(selectSideLined);
}
sqlite3_stmt* Site::GetSelectMessageFileInfoStmt() {
    return Statement(selectMessageFileInfo);
}
sqlite3_stmt* Site::GetInsertNotationsStmt() {
    return Statement(insertNotations);
}
sqlite3_stmt* Site::GetInsertMessageFileInfoStmt() {
    return Statement(insertMessageFileInfo);
}
sqlite3_stmt* Site::GetInsertSideLinedStmt() {
    return Statement(insertSideLined);
}
sqlite3_stmt* Site::GetDeleteNotationsStmt() {
    return Statement(deleteNotations);
}
sqlite3_stmt* Site::GetDeleteSideLinedStmt() {
    return Statement(deleteSideLined);
}
sqlite3_stmt* Site::GetDeleteMessageFileInfoStmt() {
    return Statement(deleteMessageFileInfo);
}
sqlite3_stmt* Site::GetMaxFileIdStmt() {
    return Statement(maxFileId);
}

void Site::BalanceCpu() {
    Balance();
}

std::uint32_t Site::LoadCacheSizeSetting() {
    return MaxCacheSize();
}

std::uint32_t Site::RestCacheSizeSetting() {
    return hooks.minCacheSize ? hooks.minCacheSize() : 500;
}
