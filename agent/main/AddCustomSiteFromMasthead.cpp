// Subscribing a custom site from the action-site masthead.
#include "agent/main/AddCustomSiteFromMasthead.h"

#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/AddSite.h"

Site* AddCustomSiteFromMasthead(const FileLocation& masthead, const UStringRef<UTF8>& name) {
    Masthead loaded;
    if (!ParseMasthead(masthead, loaded, false)) return nullptr;
    return AddSite(loaded, name).GetSite(false);
}
