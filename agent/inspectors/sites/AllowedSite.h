// The list of allowed sites, "AllowedSites.json": a JSON object whose "AllowedSites" member is an
// array of site URLs, where "ALL" allows every site that is not a custom site. The file beside
// the running program's executable wins over the one in the storage folder; without either,
// nothing is restricted. A list that names no site holds "NONE" and so allows none.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <set>

// The file's name, in the executable's folder and in the storage folder.
extern const UStringRef<UTF8> cAllowedSitesFileName;

// The URLs of the tree's "AllowedSites" array, de-duplicated, or the URL "NONE" alone when it
// names none (the member missing included). JSONTypeMismatch when the tree is not an object, the
// member not an array or an element not a string; NulInAllowedSite when an element holds a NUL.
std::set<URL> AllowedSitesOf(const SharingPtr<JSONValue>& tree);
// AllowedSitesOf the file's tree; AllowedSitesFileTooLarge above 1 MiB, InvalidJSON and the
// file layer's errors when it cannot be read.
std::set<URL> ReadAllowedSites(const FileLocation& file);
// AllowedSitesOf the tree of the file's bytes; InvalidJSON when they are not JSON.
std::set<URL> ParseAllowedSites(ConstData bytes);

// A site URL of the allowed-sites file holds a NUL byte.
class NulInAllowedSite : public DebuggableException {};
// The allowed-sites file is larger than any list of sites needs.
class AllowedSitesFileTooLarge : public DebuggableException {};

// The relevance "restricted site": the allowed-sites list as read when the value was made.
class restricted_site {
public:
    static constexpr const char* inspectorTypeName = "restricted site";

    // Finds and reads the file through the context's storage interface: NoInspectorContext
    // without it, InspectorStorageContextError without the location asked for, NoSuchObject
    // when the file is there but cannot be read as a list.
    restricted_site();
    // The list `sites`; an empty one restricts nothing.
    explicit restricted_site(std::set<URL> sites);

    // Whether a list was found.
    bool Enabled() const { return !sites.empty(); }
    // Whether the site of this URL and custom flag is allowed.
    bool Allows(const URL& url, bool isCustom) const;

private:
    std::set<URL> sites;
    bool allowAll = false;
};

// Whether the site of this locator and custom flag is allowed, the file read anew; NoSuchObject
// when the file cannot be read as a list.
bool AllowedSite(const UStringRef<UTF8>& locator, bool custom);
