// InspectorStoragePath: site locations below the data folder, built through the inspector's maker.
#include "agent/sites/InspectorStoragePath.h"

#include "agent/sites/SiteMap.h"
#include "files/storage/StoragePath.h"

#include <cstring>

namespace {

UStringRef<UTF8> Ref(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(bytes, bytes + std::strlen(text));
}

} // namespace

FileLocation* InspectorStoragePath::InspectorSiteAdviceLocation(LocationMaker maker,
                                                                const UStringRef<UTF8>& siteName) {
    return maker(StoragePath::GetDataLocation(), siteName);
}

FileLocation* InspectorStoragePath::InspectorSiteDataLocation(LocationMaker maker,
                                                              const FileLocation& siteFolder) {
    return maker(siteFolder, Ref("__Local"));
}

FileLocation* InspectorStoragePath::InspectorProfileLocation(LocationMaker maker,
                                                             const SiteMap& site) {
    const FileLocation local =
        StoragePath::GetDataLocation().Child(site.name.Ref()).Child(Ref("__Local"));
    return maker(local, Ref("SiteVars"));
}

FileLocation* InspectorStoragePath::InspectorProfileFileLocation(LocationMaker maker,
                                                                 const SiteMap& site) {
    return maker(StoragePath::GetDataLocation().Child(site.name.Ref()), Ref("Profile.htm"));
}
