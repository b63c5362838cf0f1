// Subscribing a custom site from the action-site masthead, as the start-up code and the
// resolution of custom sites ask for it.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

class Site;

// Loads the masthead at `masthead` (its relevance not evaluated) and subscribes the custom site
// `name` from it; the new site, or null when the masthead is refused or the site exists already.
// BadActionsiteURL and BadSiteTag, and what making the site throws, pass to the caller.
Site* AddCustomSiteFromMasthead(const FileLocation& masthead, const UStringRef<UTF8>& name);
