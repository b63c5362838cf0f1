// InspectorStorageContext: where the host keeps its files. A record of optional operations (an
// empty one means the host has no such location); inspectors raise their storage-context error
// when the operation they need is empty.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

class SiteMap;

class InspectorStorageContext {
public:
    using LocationFunction = const FileLocation& (*)();

    virtual ~InspectorStorageContext() = default;

    LocationFunction GetStorageLocation = nullptr;
    LocationFunction GetExecutableLocation = nullptr;
    LocationFunction GetGlobalLocation = nullptr;
    LocationFunction GetLibLocation = nullptr;
    // Left empty by every host.
    LocationFunction Unused = nullptr;
    LocationFunction GetDataLocation = nullptr;
    // The site locations. Each builds its result through the inspector's maker, which makes a
    // new location from a folder and a child name; the inspector owns what comes back.
    using LocationMaker = FileLocation* (*)(const FileLocation& folder,
                                            const UStringRef<UTF8>& child);
    // The folder of the site with this stored name.
    FileLocation* (*GetSiteAdviceLocation)(LocationMaker maker,
                                           const UStringRef<UTF8>& siteName) = nullptr;
    // The local data folder of a site folder.
    FileLocation* (*GetSiteDataLocation)(LocationMaker maker,
                                         const FileLocation& siteFolder) = nullptr;
    // The site variables file and the profile page of a site.
    FileLocation* (*GetProfileLocation)(LocationMaker maker, const SiteMap& site) = nullptr;
    FileLocation* (*GetProfileFileLocation)(LocationMaker maker, const SiteMap& site) = nullptr;
};
