// InspectorSiteContext: the host's sites. A record of optional operations; inspectors raise their
// site-context error when the operation they need is empty.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class SiteMap;

// What a group lookup reports.
struct InspectorGroupData {
    bool member = false;
    std::uint64_t id = 0;
};

class InspectorSiteContext {
public:
    virtual ~InspectorSiteContext() = default;

    // The first entry of the host's site list; null when it has none.
    const SiteMap* (*GetSiteList)() = nullptr;
    // The site whose content is being evaluated; null when none.
    const SiteMap* (*GetCurrentSite)() = nullptr;
    // Changes whenever the site list changes.
    std::uint32_t (*GetSiteListInstance)() = nullptr;
    // The membership of the group with this id in the site with this URL; false when unknown.
    // The callback is polled for interruptions.
    bool (*GetGroupFromId)(std::uint64_t groupId, const UStringRef<UTF8>& siteUrl,
                           InspectorGroupData& group, void (*interruption)()) = nullptr;
    // The display name of a custom site given its stored name.
    AutoUString<UTF8> (*GetCustomSiteName)(const UStringRef<UTF8>& storedName) = nullptr;
};
