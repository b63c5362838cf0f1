// InspectorStoragePath: site locations below the data folder, built through the inspector's maker.
#include "agent/sites/InspectorStoragePath.h"

#include "agent/sites/SiteMap.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"

FileLocation* InspectorStoragePath::InspectorSiteAdviceLocation(LocationMaker maker,
                                                                const UStringRef<UTF8>& siteName) {
    return maker(StoragePath::GetDataLocation(), siteName);
}

FileLocation* InspectorStoragePath::InspectorSiteDataLocation(LocationMaker maker,
                                                              const FileLocation& siteFolder) {
    return maker(siteFolder, cRESERVED_DIRECTORY_LOCAL);
}

FileLocation* InspectorStoragePath::InspectorProfileLocation(LocationMaker maker,
                                                             const SiteMap& site) {
    return maker(StoragePath::GetSiteLocalLocation(site.name.Ref()), cRESERVED_SITE_PROFILE);
}

FileLocation* InspectorStoragePath::InspectorProfileFileLocation(LocationMaker maker,
                                                                 const SiteMap& site) {
    return maker(StoragePath::SiteAdviceLocation(site.name.Ref()), cRESERVED_PROFILE_FILENAME);
}
