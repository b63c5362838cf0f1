// The relevance "site": one entry of the host's site list (SiteMap), held by pointer. The list
// owns the entry; a value is valid only while the list holds it, and shows the entry's fields as
// they are when a property asks. Also the lookups that other inspector families build on: the
// site being evaluated, a site by name, a site's folder and the fingerprint of the site list.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include "foundation/text/strings/AutoUString.h"

class SiteMap;

class site {
public:
    static constexpr const char* inspectorTypeName = "site";

    explicit site(const SiteMap* entry) : entry(entry) {}

    const SiteMap& Entry() const { return *entry; }
    // The stored site name (for a custom site its internal name, not its display name).
    UStringRef<UTF8> SiteName() const;
    // A copy of the locator URL's text as stored.
    AutoUString<UTF8> SiteUrl() const;
    bool IsCustom() const;

private:
    const SiteMap* entry;
};

// The site whose content is being evaluated: NoInspectorContext without the site interface,
// InspectorSiteContextError without its current-site operation, NoSuchObject when there is none.
site CurrentSite();
// The site a name designates: "mailboxsite" in any letter case is the mailbox site; otherwise
// the first entry whose decoded locator or, failing that, whose site tag equals the name
// ignoring case. An entry whose locator has no path segment has no tag and is passed over.
// NoSuchObject when no entry matches.
site NamedSite(const inspector_string& name);
// The site's folder in the data folder; NoSuchObject unless it is an existing directory.
folder ClientFolder(Of, const site& value);
// The fingerprint of results that hold until a site is added to or removed from the list.
void DependsOnSiteList(Fingerprinter& fingerprinter);

// The display name of a custom site from its stored name, through the context's operation;
// InspectorSiteContextError when the context lacks it.
AutoUString<UTF8> GetCustomSiteName(const UStringRef<UTF8>& storedName);

// The site context lacks the operation an inspector needs.
class InspectorSiteContextError : public DebuggableException {};
