// SiteMapHolder: the ordered list and the enumeration of the data folder.
#include "agent/sites/SiteMapHolder.h"

#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

SiteMap* SiteMapHolder::list = nullptr;
const SiteMap* SiteMapHolder::currentSite = nullptr;
std::uint32_t SiteMapHolder::instance = 0;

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

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

UStringRef<UTF8> Ref(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(bytes, bytes + std::strlen(text));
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

struct SiteRow {
    std::string siteType;
    std::string locator;
    std::uint32_t position = 0;
    Instant startDate;
    Instant lastDate;
};

std::string TextColumn(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// The site's row of the site database; false when there is no single row of a known version.
bool ReadSiteRow(sqlite3* db, const std::string& name, SiteRow& row) {
    if (db == nullptr) return false;
    try {
        static const char query[] =
            "SELECT SiteVersion, SiteType, SiteURL, Position, Stats_StartDate, Stats_LastDate "
            "FROM SITEDATA_INFO WHERE SiteName = ?";
        SQLite::AutoStmt statement = SQLite::prepare(db, query, sizeof query - 1);
        sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_ROW) return false;
        const std::string version = TextColumn(statement, 0);
        if (version != ">Version 1.1.8" && version != ">Version 1.1.7") return false;
        row.siteType = TextColumn(statement, 1);
        row.locator = TextColumn(statement, 2);
        row.position = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 3));
        row.startDate = Instant(sqlite3_column_int64(statement, 4) * 1000000);
        row.lastDate = Instant(sqlite3_column_int64(statement, 5) * 1000000);
        // A second row for the same name makes the entry ambiguous.
        return sqlite3_step(statement) == SQLITE_DONE;
    } catch (...) {
        return false;
    }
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

bool SiteMapHolder::FindAll(bool check, const FoundCallback& found, const LogCallback& log) {
    ReleaseAll();
    FileLocation dataFolder;
    try {
        dataFolder = StoragePath::GetDataLocation();
    } catch (...) {
        return false;
    }
    SQLite::AutoDatabase db;
    try {
        const FileLocation dbLocation = dataFolder.Child(Ref("SiteData.db"));
        struct stat status {};
        if (stat(dbLocation.LibPath().begin(), &status) == 0) db = OpenSQLiteDatabase(dbLocation);
    } catch (...) {
        // Without the database no folder can be read; each counts as a failure below.
    }
    bool result = true;
    for (const std::string& name : SubfolderNames(dataFolder)) {
        const FileLocation folder = dataFolder.Child(Ref(name));
        if (StoragePath::IsReservedFileLocation(folder)) continue;
        SiteRow row;
        if (!ReadSiteRow(db, name, row)) {
            result = false;
            if (!check) continue;
            if (log) log(Ref("MessageLoadSiteFailed"), Ref(name), 2);
            DeleteSiteFolder(folder);
            continue;
        }
        if (found) found(Ref(row.locator), Ref(name));
        if (SiteMap* same = InternalSearchForSiteLocator(Ref(row.locator))) {
            if (same->lastDate >= row.lastDate) {
                if (check) DeleteSiteFolder(folder);
                continue;
            }
            if (check) DeleteSiteFolder(same->folder);
            DeleteSiteMapFromList(same);
        }
        SiteAdded(folder, Ref(name), Ref(row.locator), SiteType(Ref(row.siteType)), row.position,
                  row.startDate, row.lastDate, 0, 0, ConstManyVersionRef(), 0, 0);
    }
    return result;
}
