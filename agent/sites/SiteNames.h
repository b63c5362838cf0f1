// The folder name of a new external site, made from its masthead name or its gather URL and
// kept unique (ignoring case) among the site map's entries, and the by-entry site locations.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

class SiteMap;

// A locator already in the site map keeps its entry's name. Otherwise the masthead name (or,
// when it is empty, the locator's text) is conditioned (StoragePath::ConditionSiteName), trimmed
// of spaces, dots and invalid bytes in front and of spaces and invalid bytes behind, and cleared
// of the invalid bytes inside; nothing left gives "Unnamed". A taken name is tried with ".0" to
// ".1000" appended; when all are taken the result is the empty text.
AutoUString<UTF8> CreateSiteNameFromMasthead(const UStringRef<UTF8>& locator,
                                             const UStringRef<UTF8>& mastheadName);

// D/(entry's name)/__Local/SiteVars and D/(entry's name)/Profile.htm.
FileLocation SiteProfileLocation(const SiteMap& site);
FileLocation SiteProfileFileLocation(const SiteMap& site);
