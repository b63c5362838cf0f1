// SiteMapHolder: the ordered list and the enumeration of the data folder.
#include "agent/sites/SiteMapHolder.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/sites/SiteDataStamps.h"
#include "agent/sites/SiteSchedule.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/Transaction.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/versions/ManyVersionText.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

SiteMap* SiteMapHolder::list = nullptr;
const SiteMap* SiteMapHolder::currentSite = nullptr;
std::uint32_t SiteMapHolder::instance = 0;
bool SiteMapHolder::sitedataDbChecked = false;
bool SiteMapHolder::openReadOnlyForTests = false;

namespace {

ConstData Bytes(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.end());
}

bool SameName(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return Ascii::EqualIgnoringCase(Bytes(a), Bytes(b));
}

bool SameText(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// Byte order of UTF-8 names.
bool NameLess(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// The folder names directly inside `folder`, sorted; empty when it cannot be listed.
std::vector<std::string> SubfolderNames(const FileLocation& folder) {
    std::vector<std::string> names;
    const std::string path = folder.LibPath().begin();
    const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(path.c_str()));
    if (!directory) return names;
    while (const dirent* entry = readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (stat((path + "/" + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const FileLocation& location) {
    struct stat status {};
    return stat(location.LibPath().begin(), &status) == 0;
}

void Log(const SiteMapHolder::LogCallback& log, const char* category, const std::string& message,
         std::uint32_t level) {
    if (log) log(StdToUTF8Ref(category), StdToUTF8Ref(message), level);
}

// A statement of `sql` with `name` bound to its one parameter.
SQLite::AutoStmt NameStatement(sqlite3* db, const char* sql, const UStringRef<UTF8>& name) {
    SQLite::AutoStmt statement = SQLite::prepare(db, sql, -1);
    SQLite::bind(statement, 1, name);
    return statement;
}

// A stamp held as text.
bool IsStampText(const std::string& text, const UStringRef<UTF8>& stamp) {
    return IsStamp(UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>(text.data()),
                                    reinterpret_cast<const UTF8::Unit*>(text.data()) + text.size()),
                   stamp);
}

bool IsCurrentRowStamp(const std::string& stamp) {
    return IsStampText(stamp, FILESTR_SITE_VERSION) ||
           IsStampText(stamp, FILESTR_SITE_VERSION_1_1_7);
}

// The legacy stamps, and whether the file carries the multi-part version.
bool LegacyStamp(const std::string& stamp, bool& hasManyVersion) {
    static const UStringRef<UTF8>* const withManyVersion[] = {
        &FILESTR_SITE_VERSION_1_1_6, &FILESTR_SITE_VERSION_1_1_5, &FILESTR_SITE_VERSION_1_1_4,
        &FILESTR_SITE_VERSION_1_1_3, &FILESTR_SITE_VERSION_1_1_2, &FILESTR_SITE_VERSION_1_1_1,
        &FILESTR_SITE_VERSION_1_1_0};
    static const UStringRef<UTF8>* const older[] = {
        &FILESTR_SITE_VERSION_1_0_9, &FILESTR_SITE_VERSION_1_0_8, &FILESTR_SITE_VERSION_1_0_7,
        &FILESTR_SITE_VERSION_1_0_6, &FILESTR_SITE_VERSION_1_0_5};
    auto matches = [&](const UStringRef<UTF8>* known) { return IsStampText(stamp, *known); };
    hasManyVersion = std::any_of(std::begin(withManyVersion), std::end(withManyVersion), matches);
    return hasManyVersion || std::any_of(std::begin(older), std::end(older), matches);
}

std::uint32_t ReadU32(DataReader& in) {
    std::uint8_t bytes[4];
    in >> Data(bytes, bytes + 4);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

Instant FromSeconds(std::int64_t seconds) {
    return Instant(seconds * 1000000);
}

// How reading a site's database row ended.
enum class RowResult { read, refused, absent, failed };

RowResult ReadSiteRow(sqlite3* db, const UStringRef<UTF8>& name,
                      SiteMapHolder::SiteValues& values) {
    try {
        {
            SQLite::AutoStmt count =
                NameStatement(db, "SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = ?", name);
            SQLite::Stepper step(count);
            if (SQLite::column_int64(count, 0) != 1) return RowResult::absent;
        }
        {
            SQLite::AutoStmt version =
                NameStatement(db, "SELECT SiteVersion FROM SITEDATA_INFO WHERE SiteName = ?", name);
            SQLite::Stepper step(version);
            if (!IsCurrentRowStamp(UTF8ToStd(SQLite::column<UStringRef<UTF8>>(version, 0))))
                return RowResult::refused;
        }
        SQLite::AutoStmt row = NameStatement(
            db,
            "SELECT SiteType, SiteURL, Position, Stats_StartDate, Stats_LastDate, "
            "ScheduleOption, ScheduleUserRepeat, SchedulePublisherRepeat, CurrentVersion, "
            "CurrentManyVersion FROM SITEDATA_INFO WHERE SiteName = ?",
            name);
        SQLite::Stepper step(row);
        if (!step.HasRow()) return RowResult::absent;
        values.siteType = SiteType(SQLite::column<UStringRef<UTF8>>(row, 0));
        values.locator = SQLite::column<UStringRef<UTF8>>(row, 1);
        values.position = SQLite::column<std::uint32_t>(row, 2);
        values.startDate = FromSeconds(SQLite::column<std::uint32_t>(row, 3));
        values.lastDate = FromSeconds(SQLite::column<std::uint32_t>(row, 4));
        values.option = static_cast<ScheduleOption>(SQLite::column_int(row, 5));
        values.userRepeat = SQLite::column<std::uint32_t>(row, 6);
        values.publisherRepeat = SQLite::column<std::uint32_t>(row, 7);
        values.currentVersion = SQLite::column<std::uint32_t>(row, 8);
        values.manyVersion = SQLite::column<ManyVersion>(row, 9);
        return RowResult::read;
    } catch (const SQLite::Error&) {
        return RowResult::failed;
    } catch (...) {
        return RowResult::refused;
    }
}

std::vector<std::uint8_t> FileBytes(const FileLocation& location) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(location.LibPath().begin(), "rbe");
    if (file == nullptr) return bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

// The SQLite result of the last failure on `db`, without its extension.
int PrimaryCode(sqlite3* db) {
    return sqlite3_extended_errcode(db) & 0xff;
}

// Whether the last GetSiteLocatorFromSiteDataFile failed on an SQLite error.
bool lastReadFailedInDatabase = false;

bool IsCorruption(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

void DeleteSiteFolder(const FileLocation& folder) {
    try {
        StoragePath::DeleteIfEqualToOrBelowDataLocation(folder);
    } catch (...) {
        // A folder that cannot be deleted stays; the next enumeration tries again.
    }
}

} // namespace

SiteMap* SiteMapHolder::InternalSearchForSiteName(const UStringRef<UTF8>& name) {
    for (SiteMap* entry = list; entry != nullptr; entry = entry->next)
        if (SameName(entry->name.Ref(), name)) return entry;
    return nullptr;
}

SiteMap* SiteMapHolder::InternalSearchForSiteLocator(const UStringRef<UTF8>& locator) {
    for (SiteMap* entry = list; entry != nullptr; entry = entry->next)
        if (SameText(entry->siteLocator.Ref(), locator)) return entry;
    return nullptr;
}

const SiteMap* SiteMapHolder::SearchForSiteName(const UStringRef<UTF8>& name) {
    return InternalSearchForSiteName(name);
}

const SiteMap* SiteMapHolder::SearchForSiteLocator(const UStringRef<UTF8>& locator) {
    return InternalSearchForSiteLocator(locator);
}

void SiteMapHolder::AddSiteMapToList(SiteMap* entry) {
    SiteMap** link = &list;
    while (*link != nullptr && ((*link)->position < entry->position ||
                                ((*link)->position == entry->position &&
                                 !NameLess(entry->name.Ref(), (*link)->name.Ref()))))
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
    ++instance;
}

void SiteMapHolder::DeleteSiteMapFromList(SiteMap* entry) {
    if (entry == currentSite) currentSite = nullptr;
    for (SiteMap** link = &list; *link != nullptr; link = &(*link)->next) {
        if (*link != entry) continue;
        *link = entry->next;
        delete entry;
        ++instance;
        return;
    }
}

void SiteMapHolder::ReleaseAll() {
    while (list != nullptr)
        DeleteSiteMapFromList(list);
}

SiteMap& SiteMapHolder::SiteAdded(const FileLocation& folder, const UStringRef<UTF8>& name,
                                  const UStringRef<UTF8>& locator, const SiteType& siteType,
                                  std::uint32_t position, Instant startDate, Instant lastDate,
                                  ScheduleOption option, std::uint32_t currentVersion,
                                  ConstManyVersionRef manyVersion, std::uint32_t publisherRepeat,
                                  std::uint32_t userRepeat) {
    if (SiteMap* existing = InternalSearchForSiteName(name)) {
        if (SameText(existing->siteLocator.Ref(), locator) && existing->siteType == siteType)
            return *existing;
        DeleteSiteMapFromList(existing);
    }
    auto entry =
        std::make_unique<SiteMap>(folder, name, locator, siteType, position, startDate, lastDate,
                                  option, currentVersion, manyVersion, publisherRepeat, userRepeat);
    SiteMap& added = *entry;
    AddSiteMapToList(entry.release());
    return added;
}

void SiteMapHolder::SiteDeleted(const UStringRef<UTF8>& name) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) DeleteSiteMapFromList(entry);
}

bool SiteMapHolder::ReadLegacySiteData(ConstData bytes, SiteValues& values) {
    try {
        ConstDataReader in(bytes);
        if (UTF8ToStd(ReadUTF8File(in).Ref()) != ">Morvane Site Data File") return false;
        bool hasManyVersion = false;
        if (!LegacyStamp(UTF8ToStd(ReadUTF8File(in).Ref()), hasManyVersion)) return false;
        values.siteType = SiteType(ReadUTF8File(in).Ref());
        values.locator = ReadUTF8File(in).Ref();
        values.position = ReadU32(in);
        ReadUTF8File(in); // the reply-to address
        values.startDate = FromSeconds(ReadU32(in));
        values.lastDate = FromSeconds(ReadU32(in));
        ReadU32(in); // the last scheduled date
        SiteSchedule schedule;
        schedule.option = 0;
        schedule.Read(in);
        values.option = schedule.option;
        values.userRepeat = schedule.userRepeat;
        values.publisherRepeat = schedule.publisherRepeat;
        values.currentVersion = ReadU32(in);
        values.manyVersion = ManyVersion();
        if (hasManyVersion) {
            const AutoUString<UTF8> dotted = ReadUTF8File(in);
            values.manyVersion =
                TextToManyVersion(ConstData(dotted.Ref().begin(), dotted.Ref().end()));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool SiteMapHolder::GetSiteLocatorFromSiteDataFile(sqlite3* db, const UStringRef<UTF8>& name,
                                                   SiteValues& values) {
    lastReadFailedInDatabase = false;
    if (db != nullptr) {
        const RowResult result = ReadSiteRow(db, name, values);
        lastReadFailedInDatabase = result == RowResult::failed;
        if (result == RowResult::read) return true;
        if (result != RowResult::absent) return false;
    }
    try {
        const FileLocation legacy = StoragePath::GetSiteDataFileLocation(name);
        if (!Exists(legacy)) return false;
        const std::vector<std::uint8_t> bytes = FileBytes(legacy);
        return ReadLegacySiteData(ConstData(bytes.data(), bytes.data() + bytes.size()), values);
    } catch (...) {
        return false;
    }
}

void SiteMapHolder::OpenSiteDataDb(SQLite::AutoDatabase& db) {
    db = SQLite::AutoDatabase();
    try {
        const FileLocation location = StoragePath::GetSiteDataDbLocation();
        if (!Exists(location)) return;
        db = OpenSQLiteDatabase(location, TimeInterval::Greatest(),
                                openReadOnlyForTests ? ReadOnly : ReadWrite);
        if (sqlite3_db_readonly(db, "main") != 0) db = SQLite::AutoDatabase();
    } catch (...) {
        db = SQLite::AutoDatabase();
    }
}

void HardResetSiteDataDb(const FileLocation& location) {
    const FileLocation backup =
        location.Sibling(FileName(StdToUTF8Ref(UTF8ToStd(location.Name().NameURef()) + ".bak")));
    ForceMoveFileWithRetry(location, backup, ClientFileRetryLog::The());
}

bool SiteMapHolder::CheckSiteDataDb(const LogCallback& log) {
    const FileLocation location = StoragePath::GetSiteDataDbLocation();
    if (!Exists(location)) return true;
    try {
        std::string result;
        int failure = SQLITE_OK;
        {
            SQLite::AutoDatabase db = OpenSQLiteDatabase(
                location, TimeInterval::Greatest(), openReadOnlyForTests ? ReadOnly : ReadWrite);
            sqlite3_stmt* raw = nullptr;
            failure = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
            const SQLite::AutoStmt check(raw);
            if (failure == SQLITE_OK) {
                const int stepped = sqlite3_step(check);
                if (stepped == SQLITE_ROW)
                    result = UTF8ToStd(SQLite::column<UStringRef<UTF8>>(check, 0));
                else
                    failure = stepped;
            }
            if (failure != SQLITE_OK) {
                failure = PrimaryCode(db);
                result = sqlite3_errmsg(db);
            } else if (sqlite3_db_readonly(db, "main") != 0) {
                Log(log, "SiteDataDb", "The SQLite DB is read-only: left as it is.", 2);
                return false;
            }
        }
        std::string upper = result;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (failure == SQLITE_OK && upper == "OK") {
            if (!sitedataDbChecked) Log(log, "SiteDataDb", "File check OK.", 1000);
            sitedataDbChecked = true;
            return true;
        }
        if (failure != SQLITE_OK && !IsCorruption(failure)) {
            Log(log, "SiteDataDb",
                "Error while accessing the SQLite DB: " + result + ". Left as it is.", 2);
            return false;
        }
        Log(log, "SiteDataDb", "File corrupted: reset it.", 2);
        Log(log, "SiteDataDb", "quick_check result: " + result + ".", 1000);
        sitedataDbChecked = false;
        HardResetSiteDataDb(location);
        return true;
    } catch (const SQLite::Error& e) {
        Log(log, "SiteDataDb",
            std::string("Error while accessing the SQLite DB: ") + e.what() + ". Left as it is.",
            2);
        return false;
    } catch (const std::exception& e) {
        Log(log, "SiteDataDb", std::string("Got unexpected error: ") + e.what() + ".", 1000);
        return false;
    }
}

void SiteMapHolder::CleanupSiteDb() {
    try {
        const FileLocation location = StoragePath::GetSiteDataDbLocation();
        if (!Exists(location)) return;
        SQLite::AutoDatabase db = OpenSQLiteDatabase(location);
        std::vector<std::string> unmapped;
        {
            SQLite::AutoStmt names = SQLite::prepare(db, "SELECT SiteName FROM SITEDATA_INFO", -1);
            for (SQLite::Stepper step(names); step.HasRow(); step.step()) {
                const std::string name = UTF8ToStd(SQLite::column<UStringRef<UTF8>>(names, 0));
                if (SearchForSiteName(StdToUTF8Ref(name)) == nullptr) unmapped.push_back(name);
            }
        }
        if (!unmapped.empty()) {
            static const char* const deletions[] = {
                "DELETE FROM SITEDATA_INFO WHERE SiteName = ?",
                "DELETE FROM MESSAGEFILE_INFO WHERE Site_Name = ?",
                "DELETE FROM NOTATION_FILE WHERE Site_Name = ?",
                "DELETE FROM SIDELINED_STATE WHERE Site_Name = ?",
            };
            SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
            for (const std::string& name : unmapped)
                for (const char* sql : deletions) {
                    SQLite::AutoStmt statement = NameStatement(db, sql, StdToUTF8Ref(name));
                    SQLite::Stepper run(statement);
                }
            transaction.CommitWithRetry();
        }
        SQLite::exec(db, "VACUUM");
    } catch (...) {
        // The clean-up is tried again at the next start.
    }
}

void SiteMapHolder::RefreshAllowedSites(const std::set<URL>& current, std::set<URL>& previous) {
    previous.clear();
    SQLite::AutoDatabase db;
    OpenSiteDataDb(db);
    SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
    {
        SQLite::AutoStmt select = SQLite::prepare(db, "SELECT SiteURL FROM ALLOWED_SITES", -1);
        for (SQLite::Stepper step(select); step.HasRow(); step.step())
            previous.insert(URL(SQLite::column<UStringRef<UTF8>>(select, 0)));
    }
    SQLite::exec(db, "DELETE FROM ALLOWED_SITES");
    SQLite::AutoStmt insert = SQLite::prepare(
        db, "INSERT INTO ALLOWED_SITES ( SiteURL ) values                    ( ?       )", -1);
    for (const URL& url : current) {
        SQLite::bind(insert, 1, url.UText());
        SQLite::Stepper run(insert);
    }
    transaction.CommitWithRetry();
}

void SiteMapHolder::SetGatherState(const UStringRef<UTF8>& name, Instant lastDate,
                                   std::uint32_t currentVersion, ConstManyVersionRef manyVersion) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) {
        entry->lastDate = lastDate;
        entry->currentVersion = currentVersion;
        entry->SetManyVersion(manyVersion);
    }
}

void SiteMapHolder::SetStartDate(const UStringRef<UTF8>& name, Instant startDate) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) entry->startDate = startDate;
}

void SiteMapHolder::SetSiteLocator(const UStringRef<UTF8>& oldLocator,
                                   const UStringRef<UTF8>& newLocator) {
    if (SiteMap* entry = InternalSearchForSiteLocator(oldLocator))
        entry->SetSiteLocator(newLocator);
}

void SiteMapHolder::SetPublisherRepeat(const UStringRef<UTF8>& name, std::uint32_t seconds) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) entry->publisherRepeat = seconds;
}

void SiteMapHolder::SetUserRepeat(const UStringRef<UTF8>& name, std::uint32_t seconds) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) entry->userRepeat = seconds;
}

void SiteMapHolder::SetScheduleOption(const UStringRef<UTF8>& name, ScheduleOption option) {
    if (SiteMap* entry = InternalSearchForSiteName(name)) entry->scheduleOption = option;
}

bool SiteMapHolder::FindAll(bool check, const FoundCallback& found, const LogCallback& log) {
    bool databaseUsable = true;
    if (check && !sitedataDbChecked) databaseUsable = CheckSiteDataDb(log);
    ReleaseAll();
    FileLocation dataFolder;
    try {
        dataFolder = StoragePath::GetDataLocation();
    } catch (...) {
        return false;
    }
    SQLite::AutoDatabase db;
    OpenSiteDataDb(db);
    if (db.IsEmpty() && Exists(StoragePath::GetSiteDataDbLocation())) {
        if (databaseUsable)
            Log(log, "SiteDataDb", "The SQLite DB cannot be opened for writing.", 2);
        databaseUsable = false;
    }
    // Without a usable database, sites that could not be read may be whole: keep their folders.
    bool deleteFolders = check && databaseUsable;
    bool result = true;
    for (const std::string& name : SubfolderNames(dataFolder)) {
        const FileLocation folder = dataFolder.Child(StdToUTF8Ref(name));
        if (StoragePath::IsReservedFileLocation(folder)) continue;
        SiteValues values;
        if (!GetSiteLocatorFromSiteDataFile(db, StdToUTF8Ref(name), values)) {
            result = false;
            if (lastReadFailedInDatabase && databaseUsable) {
                Log(log, "SiteDataDb", "Error while reading the SQLite DB: left as it is.", 2);
                databaseUsable = deleteFolders = false;
            }
            if (!check) continue;
            Log(log, "MessageLoadSiteFailed", name, 2);
            if (deleteFolders) DeleteSiteFolder(folder);
            continue;
        }
        if (found) found(values.locator.Ref(), StdToUTF8Ref(name));
        if (SiteMap* same = InternalSearchForSiteLocator(values.locator.Ref())) {
            if (same->lastDate >= values.lastDate) {
                if (deleteFolders) DeleteSiteFolder(folder);
                continue;
            }
            if (deleteFolders) DeleteSiteFolder(StoragePath::SiteAdviceLocation(same->name.Ref()));
            DeleteSiteMapFromList(same);
        }
        SiteAdded(folder, StdToUTF8Ref(name), values.locator.Ref(), values.siteType,
                  values.position, values.startDate, values.lastDate, values.option,
                  values.currentVersion, values.manyVersion, values.publisherRepeat,
                  values.userRepeat);
    }
    db = SQLite::AutoDatabase();
    if (check && databaseUsable) CleanupSiteDb();
    return result;
}
