// SiteMapHolder: the agent's index of every site that has a folder in the data folder, built
// from the site database "SiteData.db" without loading the sites themselves. The list is ordered
// by position, then by name; names are unique ignoring case and locators unique after FindAll.
// The holder owns its entries; pointers handed out stay valid until the entry is removed. The
// instance counter moves whenever an entry is added or removed. Main thread only.
#pragma once

#include "agent/sites/SiteMap.h"

#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/url/URL.h"

#include <functional>
#include <set>

class SiteMapHolder {
public:
    // Told (locator, folder name) for each site read.
    using FoundCallback = std::function<void(const UStringRef<UTF8>&, const UStringRef<UTF8>&)>;
    // Told (category, message, level) of problems and progress.
    using LogCallback =
        std::function<void(const UStringRef<UTF8>&, const UStringRef<UTF8>&, std::uint32_t)>;

    SiteMapHolder() = delete;

    // Rebuilds the map from the data folder: every folder whose name is not reserved and whose
    // site row in the site database can be read becomes an entry; of two folders with the same
    // locator the one gathered last wins. True when every candidate folder was read; false also
    // when the data folder is unknown. With `check`, the folders that lose or cannot be read are
    // deleted and reported to the log as "MessageLoadSiteFailed".
    //
    // With `check` the site database is first checked (CheckSiteDataDb) and afterwards the rows
    // of sites without a folder are removed (CleanupSiteDb). When the database is there but
    // cannot be opened for writing or read, it is logged ("SiteDataDb", level 2) and this pass
    // deletes no folder and skips the clean-up: the sites are not lost for a passing fault.
    static bool FindAll(bool check, const FoundCallback& found, const LogCallback& log);

    // The site's map values from its database row (stamps ">Version 1.1.8" and ">Version
    // 1.1.7") or, when the database has no single row of that name, from its legacy site data
    // file. False when neither could be read; never throws.
    struct SiteValues {
        CopiedUString<UTF8> locator;
        SiteType siteType;
        std::uint32_t position = 0;
        Instant startDate;
        Instant lastDate;
        ScheduleOption option = 0;
        std::uint32_t currentVersion = 0;
        ManyVersion manyVersion;
        std::uint32_t publisherRepeat = 0;
        std::uint32_t userRepeat = 0;
    };
    static bool GetSiteLocatorFromSiteDataFile(sqlite3* db, const UStringRef<UTF8>& name,
                                               SiteValues& values);
    // The legacy site data file's map values from its bytes; false for anything malformed.
    static bool ReadLegacySiteData(ConstData bytes, SiteValues& values);

    // Opens the site database read-write when the file exists; leaves `db` empty when it does
    // not, cannot be opened or opens read-only.
    static void OpenSiteDataDb(SQLite::AutoDatabase& db);
    // Checks the database once per process ("PRAGMA quick_check"). A corrupt file (check not
    // "OK", or SQLite reports it corrupt or not a database) is moved aside as "SiteData.db.bak";
    // any other failure is logged and leaves the file alone. False when the database is there
    // but unusable in this pass.
    static bool CheckSiteDataDb(const LogCallback& log);
    // Deletes the rows of sites that have no entry, then compacts the file; never fails.
    static void CleanupSiteDb();
    // Stores `current` as the allowed sites and returns the ones stored before in `previous`.
    // Lets SQLite::Error through; needs a writable database.
    static void RefreshAllowedSites(const std::set<URL>& current, std::set<URL>& previous);

    // The setters of the mirrored values, by name (ignoring case) or old locator; nothing when
    // no entry matches.
    static void SetGatherState(const UStringRef<UTF8>& name, Instant lastDate,
                               std::uint32_t currentVersion, ConstManyVersionRef manyVersion);
    static void SetStartDate(const UStringRef<UTF8>& name, Instant startDate);
    static void SetSiteLocator(const UStringRef<UTF8>& oldLocator,
                               const UStringRef<UTF8>& newLocator);
    static void SetPublisherRepeat(const UStringRef<UTF8>& name, std::uint32_t seconds);
    static void SetUserRepeat(const UStringRef<UTF8>& name, std::uint32_t seconds);
    static void SetScheduleOption(const UStringRef<UTF8>& name, ScheduleOption option);

    static bool IsSiteDataDbChecked() { return sitedataDbChecked; }
    // Tests: forget the passed check; open the database read-only, as a file the agent may not
    // write would (file modes do not stop the root user the tests may run as).
    static void ResetCheckedForTests() { sitedataDbChecked = false; }
    static void SetOpenReadOnlyForTests(bool readOnly) { openReadOnlyForTests = readOnly; }

    // Adds the entry of a site. An entry of the same name (ignoring case) with the same locator
    // and type is returned unchanged; one that differs in either is replaced.
    static SiteMap& SiteAdded(const FileLocation& folder, const UStringRef<UTF8>& name,
                              const UStringRef<UTF8>& locator, const SiteType& siteType,
                              std::uint32_t position, Instant startDate, Instant lastDate,
                              ScheduleOption option, std::uint32_t currentVersion,
                              ConstManyVersionRef manyVersion, std::uint32_t publisherRepeat,
                              std::uint32_t userRepeat);
    // Removes the entry of that name (ignoring case); nothing when there is none.
    static void SiteDeleted(const UStringRef<UTF8>& name);
    static const SiteMap* SearchForSiteName(const UStringRef<UTF8>& name);
    static const SiteMap* SearchForSiteLocator(const UStringRef<UTF8>& locator);

    static const SiteMap* List() { return list; }
    static const SiteMap* GetCurrentSite() { return currentSite; }
    static void SetCurrentSite(const SiteMap* site) { currentSite = site; }
    static std::uint32_t GetInstance() { return instance; }
    // Tells evaluation that the set of relevant content changed without an entry moving.
    static void IncrementInstance() { ++instance; }

    static void AddSiteMapToList(SiteMap* entry);
    // Unlinks and destroys an entry of the list (clearing the current site when it is that one);
    // an entry not in the list is left alone.
    static void DeleteSiteMapFromList(SiteMap* entry);
    static void ReleaseAll();

private:
    static SiteMap* InternalSearchForSiteName(const UStringRef<UTF8>& name);
    static SiteMap* InternalSearchForSiteLocator(const UStringRef<UTF8>& locator);

    static SiteMap* list;
    static const SiteMap* currentSite;
    static std::uint32_t instance;
    static bool sitedataDbChecked;
    static bool openReadOnlyForTests;
};

// Moves the database file aside to its name with ".bak" appended, replacing an older one.
void HardResetSiteDataDb(const FileLocation& location);
