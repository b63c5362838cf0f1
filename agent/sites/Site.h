// Site: one subscribed site. This header holds the site database shared by all sites,
// "SiteData.db" in the data folder: opening and tuning a connection, its schema, the one shared
// connection with its fifteen prepared statements and the deletion of a site's rows. Every
// SQLite failure leaves as SQLite::Error; integer columns out of range as std::out_of_range.
//
// The connection waits for other writers through a busy handler without limit, and both the
// busy and the progress handler first let the agent's CPU budget pace the work (Hooks); when
// that budget throws, the statement in progress fails instead.
#pragma once

#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/AutoStmt.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <functional>

class Site {
public:
    // What the site database takes from the agent: the CPU budget's pacing (which may sleep and
    // may throw) and the page-cache sizes in pages. The agent's start-up sets them; the defaults
    // do not pace and give 5000 and 500 pages.
    struct Hooks {
        std::function<void()> balance;
        std::function<std::uint32_t()> maxCacheSize;
        std::function<std::uint32_t()> minCacheSize;
    };
    static void SetHooks(Hooks hooks);

    // A new connection to the file at `location`, read-write, with the handlers, the schema and
    // the pragmas (WAL, journal_size_limit=0, synchronous=NORMAL, the largest page cache).
    static SQLite::AutoDatabase OpenSiteDataDb(const FileLocation& location);
    // The shared connection, opened on first use at StoragePath::GetSiteDataDbLocation().
    static sqlite3* GetSiteDataDb();
    // Prepares the fifteen shared statements once per shared connection.
    static void BuildPreparedStmts();
    // Runs "pragma wal_checkpoint(TRUNCATE)" on the shared connection.
    static void ForceCheckpoint();
    // Deletes every row of the site from the four site tables, in one transaction of its own
    // connection: all four row sets or none.
    static void DeleteAllDataInDb(const UStringRef<UTF8>& siteName);
    // Finalises the shared statements and closes the shared connection (process exit, tests).
    static void CloseSiteDataDb();

    static sqlite3_stmt* GetSiteNotationCountStmt();
    static sqlite3_stmt* GetSiteMessageCountStmt();
    static sqlite3_stmt* GetSelectNotationsCountStmt();
    static sqlite3_stmt* GetSelectNotationsOrderedStmt();
    static sqlite3_stmt* GetSelectNotationsBySequenceStmt();
    static sqlite3_stmt* GetSelectNotationBufferAndSequenceStmt();
    static sqlite3_stmt* GetSelectSideLinedStmt();
    static sqlite3_stmt* GetSelectMessageFileInfoStmt();
    static sqlite3_stmt* GetInsertNotationsStmt();
    static sqlite3_stmt* GetInsertMessageFileInfoStmt();
    static sqlite3_stmt* GetInsertSideLinedStmt();
    static sqlite3_stmt* GetDeleteNotationsStmt();
    static sqlite3_stmt* GetDeleteSideLinedStmt();
    static sqlite3_stmt* GetDeleteMessageFileInfoStmt();
    static sqlite3_stmt* GetMaxFileIdStmt();

    // How many times the shared statements were prepared (each time fifteen); for tests.
    static std::uint32_t PreparedStatementRounds();
};

// Creates the five tables, "IF NOT EXISTS": the four site tables in one transaction when the
// schema is empty, ALLOWED_SITES in another when the schema does not name it.
void CreateSiteDataSchema(sqlite3* db);
// "pragma cache_size=" and N.
AutoUString<UTF8> GenerateCacheSizePragma(std::uint32_t pages);
// SQLite's handlers: continue (0) or retry (1); on a throwing CPU budget interrupt (1) or give
// up (0). The busy handler sleeps a few milliseconds first, since SQLite calls it again at once.
int ProgressHandler(void* context);
int BusyHandler(void* context, int retries);
