// InspectorStoragePath: the site locations that the evaluation contexts offer to inspectors.
// Each takes the inspector's maker, which builds a new location from a folder and a child name
// (the inspector owns what it returns), and returns what the maker returns. D is the agent's
// data folder.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

class SiteMap;

class InspectorStoragePath {
public:
    using LocationMaker = FileLocation* (*)(const FileLocation& folder,
                                            const UStringRef<UTF8>& child);

    InspectorStoragePath() = delete;

    // D/name.
    static FileLocation* InspectorSiteAdviceLocation(LocationMaker maker,
                                                     const UStringRef<UTF8>& siteName);
    // siteFolder/__Local.
    static FileLocation* InspectorSiteDataLocation(LocationMaker maker,
                                                   const FileLocation& siteFolder);
    // D/(site name)/__Local/SiteVars.
    static FileLocation* InspectorProfileLocation(LocationMaker maker, const SiteMap& site);
    // D/(site name)/Profile.htm.
    static FileLocation* InspectorProfileFileLocation(LocationMaker maker, const SiteMap& site);
};
