// SiteMap: the light-weight index entry of one site that has a folder in the agent's data folder:
// its folder, name and gather URL (with its percent-escapes decoded), type, position and gather
// dates. Entries form the singly linked list that SiteMapHolder owns.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class SiteMap {
public:
    // The next entry of the holder's list; null for the last.
    SiteMap* next = nullptr;
    FileLocation folder;
    CopiedUString<UTF8> name;
    CopiedUString<UTF8> siteLocator;
    CopiedUString<UTF8> siteLocatorDecoded;
    // The stored type name ("ActionSite", "OperatorSite", "CustomSite", ...).
    CopiedUString<UTF8> siteType;
    std::uint32_t position = 0;
    Instant startDate;
    Instant lastDate;

    // Replaces the locator and its decoded form.
    void SetSiteLocator(const UStringRef<UTF8>& locator);
};
