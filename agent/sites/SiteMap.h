// SiteMap: the light-weight index entry of one site that has a folder in the agent's data folder:
// its folder, name and gather URL (with its percent-escapes decoded), type, position, gather
// dates, schedule and versions. Entries form the singly linked list that SiteMapHolder owns.
#pragma once

#include "agent/sites/SiteType.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>

// A site's gather schedule option: the agent stores, copies and reports it without giving its
// values a meaning of its own.
using ScheduleOption = std::uint32_t;

class SiteMap {
public:
    // The multi-part version's parts beyond the 128th are dropped, the missing ones are 0.
    SiteMap(const FileLocation& folder, const UStringRef<UTF8>& name,
            const UStringRef<UTF8>& locator, const SiteType& type, std::uint32_t position,
            Instant startDate, Instant lastDate, ScheduleOption option,
            std::uint32_t currentVersion, ConstManyVersionRef manyVersion,
            std::uint32_t publisherRepeat, std::uint32_t userRepeat);

    // The next entry of the holder's list; null for the last.
    SiteMap* next = nullptr;
    FileLocation folder;
    CopiedUString<UTF8> name;
    // The locator URL's text and the same with its percent-escapes decoded.
    CopiedUString<UTF8> siteLocator;
    CopiedUString<UTF8> siteLocatorDecoded;
    SiteType siteType;
    std::uint32_t position = 0;
    Instant startDate;
    Instant lastDate;
    ScheduleOption scheduleOption = 0;
    std::uint32_t currentVersion = 0;
    ManyVersion currentManyVersion;
    std::uint32_t publisherRepeat = 0;
    std::uint32_t userRepeat = 0;
    // The site's content files not yet evaluated, kept by the message store.
    std::uint32_t unevaluatedCount = 0;

    UStringRef<UTF8> SiteLocatorDecoded() const { return siteLocatorDecoded.Ref(); }
    // Replaces the locator and its decoded form.
    void SetSiteLocator(const UStringRef<UTF8>& locator);
    // Copies the given parts, the rest of the 128 become 0.
    void SetManyVersion(ConstManyVersionRef manyVersion);
};
