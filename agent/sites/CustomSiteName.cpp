// LookupCustomSiteName: one read of the custom-site settings section.
#include "agent/sites/CustomSiteName.h"

#include "agent/settings/NamedSettingStores.h"

AutoUString<UTF8> LookupCustomSiteName(const UStringRef<UTF8>& storedName) {
    bool found = false;
    AutoUString<UTF8> value = ZELCustomSiteSettingStore().GetString(storedName, found);
    if (!found) return AutoUString<UTF8>();
    return value;
}
