// SiteMapHolder: the agent's index of every site that has a folder in the data folder, built
// from the site database "SiteData.db" without loading the sites themselves. The list is ordered
// by position, then by name; names are unique ignoring case and locators unique after FindAll.
// The holder owns its entries; pointers handed out stay valid until the entry is removed. The
// instance counter moves whenever an entry is added or removed. Main thread only.
#pragma once

#include "agent/sites/SiteMap.h"

#include <functional>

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
    static bool FindAll(bool check, const FoundCallback& found, const LogCallback& log);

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
};
