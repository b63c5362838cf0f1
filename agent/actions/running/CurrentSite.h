// CurrentSite: a scope that makes a site the process-wide current site map while content of that
// site is handled, and restores the previous one when it ends. Main thread only.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"

class SiteMap;

class CurrentSite {
public:
    // Remembers the current site map and makes current the one the site map holder finds for
    // the URL made from the text: none when no site matches or the text is no URL.
    explicit CurrentSite(ConstData siteUrl);
    explicit CurrentSite(const UStringRef<UTF8>& siteUrl);
    ~CurrentSite();
    CurrentSite(const CurrentSite&) = delete;
    CurrentSite& operator=(const CurrentSite&) = delete;

private:
    const SiteMap* previous;
};
