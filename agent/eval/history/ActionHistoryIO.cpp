// The action history database: opening with its once-per-process consistency check and the
// reset of a damaged file, the schema and its upgrade from versions 1-3, the row writers and
// readers, the purge and the per-user offer table.
#include "agent/eval/history/ActionHistoryIO.h"

#include "agent/eval/history/PrivateDatabaseFile.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/Transaction.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <exception>
#include <limits>
#include <utility>

// Keeps the action history in one SQLite file, with a connection per object and a freshly prepared
// statement per call. Construction fixes the order: the check, which may move a damaged file away,
// then the real opening, the added columns, the missing tables and indexes, and last the version
// number. The writers rely on the unique keys made there, because "replace into" overwrites only a
// row that collides on one. The flag below is shared by every object in the process, and its lock
// also keeps two first openings apart.
MutexGuarded<bool> ActionHistoryIO::s_initialConsistencyCheck{false};

namespace {

constexpr const char* cCorrupted =
    "Action history is corrupted, backing up and resetting action history: ";

// The quick check found damage; the message is its first answer.
class ActionHistoryDamaged : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// These run at every opening, so each must do nothing when its object exists. The unique indexes
// are part of how the writers work: without ix_pkoffers, for example, UpdateOffer would add a
// second row for the same offer and user instead of replacing the first.
constexpr const char* cCreateStatements[] = {
    "create table if not exists ACTION_HISTORY (ActionID INTEGER NOT NULL PRIMARY KEY, "
    "IssuerName TEXT NOT NULL, IssuedTime INTEGER NOT NULL, ActionName TEXT NOT NULL, "
    "Script TEXT NOT NULL, ScriptType TEXT NOT NULL, HadUserInterface INTEGER NOT NULL, "
    "Trivial INTEGER NOT NULL, IsOffer INTEGER NOT NULL DEFAULT 0, "
    "IsGroup INTEGER NOT NULL DEFAULT 0, SubIDs TEXT NOT NULL DEFAULT '', "
    "MetaData TEXT NOT NULL DEFAULT '')",
    "create table if not exists ACTION_USER_RESPONSE_HISTORY (ActionID INTEGER NOT NULL, "
    "TotalActiveCount INTEGER NOT NULL, Response INTEGER NOT NULL, UserName TEXT NOT NULL)",
    "create table if not exists ACTION_STATE_HISTORY (ActionID INTEGER NOT NULL, "
    "TotalActiveCount INTEGER NOT NULL, ActiveCount INTEGER NOT NULL, "
    "ChangeTime INTEGER NOT NULL, Line INTEGER NOT NULL, State TEXT NOT NULL)",
    "create table if not exists OFFERS (OfferID INTEGER NOT NULL, UserName TEXT NOT NULL, "
    "Hidden INTEGER NOT NULL)",
    "create unique index if not exists ix_pkoffers on OFFERS (OfferID, UserName)",
    "create unique index if not exists ix_pkuser on ACTION_USER_RESPONSE_HISTORY "
    "(ActionID, TotalActiveCount)",
    "create unique index if not exists ix_pkstate on ACTION_STATE_HISTORY "
    "(ActionID, TotalActiveCount)",
    "create index if not exists ix_pktime on ACTION_HISTORY (IssuedTime)",
};

// One statement of `db`, prepared for one call.
SQLite::AutoStmt Prepare(sqlite3* db, const char* sql) {
    return SQLite::prepare(db, sql, -1);
}

// Parameter indexes count from 1, while the column indexes of ColumnText count from 0.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    SQLite::bind(stmt, index, StdToUTF8Ref(text));
}

// The result is a string of its own, since the text SQLite hands out for a column is valid only
// until the statement steps on or ends.
std::string ColumnText(sqlite3_stmt* stmt, int index) {
    return UTF8ToStd(SQLite::column<UStringRef<UTF8>>(stmt, index));
}

// Steps a statement that yields no rows, to its end.
void Run(sqlite3_stmt* stmt) {
    // Making the Stepper already takes the first step, which is what executes an insert, update or
    // delete. The loops that read rows rely on this too: they look at HasRow() before they call
    // step().
    SQLite::Stepper stepper(stmt);
    while (stepper.HasRow())
        stepper.step();
}

std::string MessageOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const DebuggableException*>(&failure))
        return UTF8ToStd(own->uwhat());
    return failure.what();
}

// Opens the file as the history's connections do: made when missing, readable by its owner
// only, waiting for locks as long as SQLite allows.
SQLite::AutoDatabase OpenHistoryFile(const FileLocation& location) {
    // This comes first so that SQLite finds a file with the right permissions instead of creating
    // one with the process's defaults.
    MakePrivateDatabaseFile(location);
    return OpenSQLiteDatabase(location);
}

// The quick check passes only when its whole answer is the one row "ok": SQLite reports most
// damage it finds as rows of text, not as a failing call.
void QuickCheck(sqlite3* db) {
    const SQLite::AutoStmt stmt = Prepare(db, "pragma quick_check");
    std::string first;
    int rows = 0;
    for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step())
        if (rows++ == 0) first = ColumnText(stmt, 0);
    // One row "ok" passes. One row of other text fails with that text, three rows fail with the
    // first of them, and no row fails with the fixed message.
    if (rows != 1 || first != "ok")
        throw ActionHistoryDamaged(rows == 0 ? std::string("no answer from the quick check")
                                             : first);
}

// Runs the check of the first opening in this process; a database that fails it is logged and
// moved aside, and the flag stays false so that a later opening checks again.
void CheckOnce(const FileLocation& location, ActionHistoryLogger& logger) {
    // The lock is held to the end of the function, through the move as well, so another thread
    // making its first object waits here and cannot open the file while it is being checked or
    // moved.
    ExclusivePointer<bool> checked = ActionHistoryIO::s_initialConsistencyCheck.Acquire();
    if (*checked) return;
    try {
        // The connection lives inside the try block, so it is closed before the handler runs and
        // the file is no longer open here when it is moved.
        const SQLite::AutoDatabase db = OpenHistoryFile(location);
        QuickCheck(db);
        *checked = true;
        return;
    } catch (const std::exception& failure) {
        // A file that cannot be opened takes the same path as one that fails the quick check.
        logger.Log(cCorrupted + MessageOf(failure));
    }
    // No new database is made here: the constructor's own opening finds the name free and creates
    // it. If the move throws, the constructor fails and the damaged file is not used.
    const FileLocation backup = ActionHistoryBackupLocation(location);
    ForceMoveFileWithRetry(location, backup);
    // A moved file keeps the permissions it had, so the backup needs its own restriction.
    MakePrivateDatabaseFile(backup);
}

// SQLite reports 0 for a database whose version was never set, so a new file counts as version 0
// and skips the column upgrade.
std::uint32_t UserVersion(sqlite3* db) {
    const SQLite::AutoStmt stmt = Prepare(db, "pragma user_version");
    SQLite::Stepper stepper(stmt);
    return stepper.HasRow() ? SQLite::column<std::uint32_t>(stmt, 0) : 0;
}

// Versions 1-3 lack some of IsOffer, IsGroup with SubIDs (they came together) and MetaData.
void UpgradeColumns(sqlite3* db) {
    bool hasOffer = false, hasGroup = false, hasMetaData = false;
    int columns = 0;
    {
        // The block ends this statement before the table is altered. In the answer to table_info,
        // column 1 is the column's name.
        const SQLite::AutoStmt stmt = Prepare(db, "pragma table_info(ACTION_HISTORY)");
        // The loop stops once all three are found, so `columns` tells only whether the table
        // exists, not how many columns it has.
        for (SQLite::Stepper stepper(stmt);
             stepper.HasRow() && !(hasOffer && hasGroup && hasMetaData); stepper.step()) {
            ++columns;
            const std::string name = ColumnText(stmt, 1);
            hasOffer = hasOffer || name == "IsOffer";
            hasGroup = hasGroup || name == "IsGroup";
            hasMetaData = hasMetaData || name == "MetaData";
        }
    }
    // Without the table there is nothing to upgrade: it is made whole below.
    if (columns == 0) return;
    // SQLite adds a NOT NULL column only with a default that is not null, and existing rows then
    // read as that default. A table that has IsOffer alone gains IsGroup, SubIDs and MetaData
    // here. Added columns go to the end, so column order can differ between databases and
    // statements must name their columns.
    if (!hasOffer)
        SQLite::exec(db,
                     "alter table ACTION_HISTORY add column IsOffer INTEGER NOT NULL DEFAULT 0");
    if (!hasGroup) {
        SQLite::exec(db,
                     "alter table ACTION_HISTORY add column IsGroup INTEGER NOT NULL DEFAULT 0");
        SQLite::exec(db, "alter table ACTION_HISTORY add column SubIDs TEXT NOT NULL DEFAULT ''");
    }
    if (!hasMetaData)
        SQLite::exec(db, "alter table ACTION_HISTORY add column MetaData TEXT NOT NULL DEFAULT ''");
}

} // namespace

// ReadActionHistoryItems passes its columns in exactly this order. The neighbouring counts,
// instants and flags share types, so the compiler would not notice two of them swapped.
ActionHistoryItem::ActionHistoryItem(std::uint64_t actionId, std::uint16_t totalActiveCount,
                                     std::uint16_t activeCount, std::string state,
                                     std::string issuerName, Instant issuedTime, Instant changeTime,
                                     std::string actionName, bool hadUserInterface, bool trivial,
                                     bool isOffer, bool isGroup, std::string subIds,
                                     std::string metaData)
    : actionId(actionId), totalActiveCount(totalActiveCount), activeCount(activeCount),
      state(std::move(state)), issuerName(std::move(issuerName)), issuedTime(issuedTime),
      changeTime(changeTime), actionName(std::move(actionName)), hadUserInterface(hadUserInterface),
      trivial(trivial), isOffer(isOffer), isGroup(isGroup), subIds(std::move(subIds)),
      metaData(std::move(metaData)) {}

ActionHistoryDetails::ActionHistoryDetails(std::uint16_t activeCount, std::uint16_t line,
                                           std::string script, std::string scriptType,
                                           std::string userName, ActionUserResponse::Value response)
    : activeCount(activeCount), line(line), script(std::move(script)),
      scriptType(std::move(scriptType)), userName(std::move(userName)), response(response) {}

ActionHistoryIO::ActionHistoryIO(const FileLocation& location, ActionHistoryLogger& logger) {
    CheckOnce(location, logger);
    db_ = OpenHistoryFile(location);
    const std::uint32_t version = UserVersion(Db());
    // The upgrade has to come before the create statements: "create table if not exists" leaves an
    // existing table as it is and would not add a column to it.
    if (version >= 1 && version <= 3) UpgradeColumns(Db());
    for (const char* sql : cCreateStatements)
        SQLite::exec(Db(), sql);
    // The version is written last, so an opening that fails earlier leaves the old number and the
    // next one tries the upgrade again.
    SQLite::exec(Db(), "pragma user_version = 4");
}

void ActionHistoryIO::CreatePerActionData(std::uint64_t actionId, std::string_view issuerName,
                                          Instant issuedTime, std::string_view actionName,
                                          std::string_view script, std::string_view scriptType,
                                          std::string_view metaData, bool hadUserInterface,
                                          bool trivial, bool isOffer, bool isGroup,
                                          std::string_view subIds) {
    // Replacing removes the old row with this ActionID and inserts a new one, so a column left out
    // of the list would fall back to its default or fail as NULL. The bind numbers below follow
    // the order of this list.
    const SQLite::AutoStmt stmt = Prepare(
        Db(), "replace into ACTION_HISTORY (ActionID, IssuerName, IssuedTime, ActionName, Script, "
              "ScriptType, HadUserInterface, Trivial, IsOffer, IsGroup, SubIDs, MetaData) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::bind(stmt, 1, actionId);
    BindText(stmt, 2, issuerName);
    SQLite::bind(stmt, 3, issuedTime);
    BindText(stmt, 4, actionName);
    BindText(stmt, 5, script);
    BindText(stmt, 6, scriptType);
    SQLite::bind(stmt, 7, hadUserInterface);
    SQLite::bind(stmt, 8, trivial);
    SQLite::bind(stmt, 9, isOffer);
    SQLite::bind(stmt, 10, isGroup);
    BindText(stmt, 11, subIds);
    BindText(stmt, 12, metaData);
    Run(stmt);
}

void ActionHistoryIO::UpdatePerActionData(std::uint64_t actionId, bool hadUserInterface) {
    // An update rather than a replace, because the other columns of the row must keep their
    // values.
    const SQLite::AutoStmt stmt =
        Prepare(Db(), "update ACTION_HISTORY set HadUserInterface = ? where ActionID = ?");
    SQLite::bind(stmt, 1, hadUserInterface);
    SQLite::bind(stmt, 2, actionId);
    Run(stmt);
}

void ActionHistoryIO::UpdatePerActionInstantiationUserResponse(std::uint64_t actionId,
                                                               std::uint16_t totalActiveCount,
                                                               ActionUserResponse::Value response,
                                                               std::string_view userName) {
    // The key is the action and the instance, without the user: if user A answers instance 2 and
    // user B then answers it too, only B's row remains.
    const SQLite::AutoStmt stmt =
        Prepare(Db(), "replace into ACTION_USER_RESPONSE_HISTORY (ActionID, TotalActiveCount, "
                      "Response, UserName) values (?, ?, ?, ?)");
    SQLite::bind(stmt, 1, actionId);
    SQLite::bind(stmt, 2, totalActiveCount);
    // The number itself is stored and is cast straight back when read, so renumbering the enum
    // would change the meaning of existing rows.
    SQLite::bind(stmt, 3, static_cast<std::uint32_t>(response));
    BindText(stmt, 4, userName);
    Run(stmt);
}

void ActionHistoryIO::UpdatePerActionInstantiationState(std::uint64_t actionId,
                                                        std::uint16_t totalActiveCount,
                                                        std::uint16_t activeCount,
                                                        Instant changeTime, std::uint16_t line,
                                                        std::string_view state) {
    // The unique key on action and instance keeps one row per instance, so a new state overwrites
    // the last and no trail of earlier states builds up.
    const SQLite::AutoStmt stmt =
        Prepare(Db(), "replace into ACTION_STATE_HISTORY (ActionID, TotalActiveCount, "
                      "ActiveCount, ChangeTime, Line, State) values (?, ?, ?, ?, ?, ?)");
    SQLite::bind(stmt, 1, actionId);
    SQLite::bind(stmt, 2, totalActiveCount);
    SQLite::bind(stmt, 3, activeCount);
    SQLite::bind(stmt, 4, changeTime);
    SQLite::bind(stmt, 5, line);
    BindText(stmt, 6, state);
    Run(stmt);
}

void ActionHistoryIO::ReadActionHistoryItems(Instant first, Instant last,
                                             std::vector<ActionHistoryItem>& items) {
    const SQLite::AutoStmt stmt = Prepare(
        Db(), "select S.ActionID, S.TotalActiveCount, S.ActiveCount, S.State, A.IssuerName, "
              "A.IssuedTime, S.ChangeTime, A.ActionName, A.HadUserInterface, A.Trivial, "
              "A.IsOffer, A.IsGroup, A.SubIDs, A.MetaData from ACTION_STATE_HISTORY S "
              "inner join ACTION_HISTORY A on S.ActionID = A.ActionID "
              "where S.ChangeTime between ? and ?");
    SQLite::bind(stmt, 1, first);
    SQLite::bind(stmt, 2, last);
    using SQLite::column;
    // Items are appended as rows arrive, so if a later row throws, those already read stay in
    // `items`.
    for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step())
        items.emplace_back(column<std::uint64_t>(stmt, 0), column<std::uint16_t>(stmt, 1),
                           column<std::uint16_t>(stmt, 2), ColumnText(stmt, 3), ColumnText(stmt, 4),
                           column<Instant>(stmt, 5), column<Instant>(stmt, 6), ColumnText(stmt, 7),
                           column<bool>(stmt, 8), column<bool>(stmt, 9), column<bool>(stmt, 10),
                           column<bool>(stmt, 11), ColumnText(stmt, 12), ColumnText(stmt, 13));
}

void ActionHistoryIO::PurgeActionHistoryItems(Instant cutoff) {
    // The order matters: the first two find their rows through ACTION_HISTORY, so deleting the
    // actions first would leave their answers and states behind with nothing to select them by.
    const char* const statements[] = {
        "delete from ACTION_USER_RESPONSE_HISTORY where ActionID in "
        "(select ActionID from ACTION_HISTORY where IssuedTime < ?)",
        "delete from ACTION_STATE_HISTORY where ActionID in "
        "(select ActionID from ACTION_HISTORY where IssuedTime < ?)",
        "delete from ACTION_HISTORY where IssuedTime < ?",
    };
    // All three are prepared and bound before the transaction begins, so a failure up to here has
    // changed nothing.
    std::vector<SQLite::AutoStmt> deletes;
    for (const char* sql : statements) {
        deletes.push_back(Prepare(Db(), sql));
        SQLite::bind(deletes.back(), 1, cutoff);
    }
    SQLite::Transaction transaction(Db(), SQLite::Transaction::Deferred);
    for (const SQLite::AutoStmt& stmt : deletes)
        Run(stmt);
    transaction.Commit();
}

bool ActionHistoryIO::ReadActionHistoryDetails(std::uint64_t actionId,
                                               std::uint16_t totalActiveCount,
                                               ActionHistoryDetails& details) {
    // The instance is matched in the join conditions, not in the where clause, which would drop an
    // action that lacks an answer or a state. The unique indexes allow at most one match on each
    // side, so there is at most one row.
    const SQLite::AutoStmt stmt = Prepare(
        Db(), "select S.ActiveCount, S.Line, A.Script, A.ScriptType, U.UserName, U.Response "
              "from ACTION_HISTORY A left outer join ACTION_USER_RESPONSE_HISTORY U "
              "on U.ActionID = A.ActionID and U.TotalActiveCount = :count "
              "left outer join ACTION_STATE_HISTORY S "
              "on S.ActionID = A.ActionID and S.TotalActiveCount = :count "
              "where A.ActionID = :id");
    // `:count` appears twice but is one parameter. SQLite numbers named parameters by first
    // appearance, so it is 1 and `:id` is 2; reordering the SQL can change that.
    SQLite::bind(stmt, 1, totalActiveCount);
    SQLite::bind(stmt, 2, actionId);
    SQLite::Stepper stepper(stmt);
    if (!stepper.HasRow()) return false;
    using SQLite::column;
    // The joins give NULL for what is missing. An instance without an answer therefore reads as
    // response 0, which equals Accepted, together with an empty user name.
    details = ActionHistoryDetails(
        column<std::uint16_t>(stmt, 0), column<std::uint16_t>(stmt, 1), ColumnText(stmt, 2),
        ColumnText(stmt, 3), ColumnText(stmt, 4),
        static_cast<ActionUserResponse::Value>(column<std::uint32_t>(stmt, 5)));
    return true;
}

void ActionHistoryIO::DeleteOffer(std::uint64_t offerId) {
    const SQLite::AutoStmt stmt = Prepare(Db(), "delete from OFFERS where OfferID = ?");
    SQLite::bind(stmt, 1, offerId);
    Run(stmt);
}

void ActionHistoryIO::UpdateOffer(std::uint64_t offerId, std::string_view userName, bool hidden) {
    // The key is the pair, so hiding an offer for one user leaves the rows of other users alone.
    const SQLite::AutoStmt stmt =
        Prepare(Db(), "replace into OFFERS (OfferID, UserName, Hidden) values (?, ?, ?)");
    SQLite::bind(stmt, 1, offerId);
    BindText(stmt, 2, userName);
    SQLite::bind(stmt, 3, hidden);
    Run(stmt);
}

void ActionHistoryIO::ReadUserOffers(std::string_view userName, std::set<std::uint64_t>& ids) {
    // Hidden is not looked at, so offers the user has hidden are included.
    const SQLite::AutoStmt stmt = Prepare(Db(), "select OfferID from OFFERS where UserName = ?");
    BindText(stmt, 1, userName);
    for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step())
        ids.insert(SQLite::column<std::uint64_t>(stmt, 0));
}

// Testing the returned optional by itself asks whether the offer was recorded, not whether it is
// hidden; a recorded, visible offer gives an optional that holds false.
std::optional<bool> ActionHistoryIO::OfferIsHidden(std::uint64_t offerId,
                                                   std::string_view userName) {
    const SQLite::AutoStmt stmt =
        Prepare(Db(), "select Hidden from OFFERS where OfferID = ? and UserName = ?");
    SQLite::bind(stmt, 1, offerId);
    BindText(stmt, 2, userName);
    SQLite::Stepper stepper(stmt);
    if (!stepper.HasRow()) return std::nullopt;
    return SQLite::column<bool>(stmt, 0);
}

Instant ActionHistoryCutoff(Instant serverDate, std::uint32_t keepDays) {
    // How far back the earliest instant lies, counted without overflow.
    const std::uint64_t room = static_cast<std::uint64_t>(serverDate.Microseconds()) -
                               static_cast<std::uint64_t>(Instant::First().Microseconds());
    const auto day = static_cast<std::uint64_t>(TimeInterval::Day().Microseconds());
    // Comparing whole days first avoids an overflowing product: 4294967295 days are about 3.7e20
    // microseconds, beyond 64 bits. With room for 10.5 days the quotient is 10, so 10 days are
    // subtracted and 11 give the earliest instant.
    if (keepDays > room / day) return Instant::First();
    return serverDate - TimeInterval::Day() * keepDays;
}

FileLocation ActionHistoryBackupLocation(const FileLocation& location) {
    // The suffix follows the existing extension, so "ActionHistory.db" becomes
    // "ActionHistory.db.bak" in the same folder.
    return FileLocation(StdToUTF8Ref(UTF8ToStd(location.PathRef()) + ".bak"));
}
