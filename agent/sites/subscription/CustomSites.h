// Custom sites: content sites that operators create beside the action site, gathered from the
// action site's server path with its last segment "actionsite" replaced by the custom site's
// name ("CustomSite_" and a tag). A computer subscribes to the custom sites its "CustomSites"
// settings array lists; ResolveCustomSites brings the subscribed set in line with that array.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"

// The action site's gather URL does not end in "/actionsite", or there is no action site.
class BadActionsiteURL : public DebuggableException {};
// A custom site name is not "CustomSite_" (any case) followed by 1 to 64 ASCII letters, digits,
// '_' or '-'.
class BadSiteTag : public DebuggableException {};

// Whether `name` begins with "CustomSite_", without regard to case.
bool HasCustomSitePrefix(const UStringRef<UTF8>& name);

// The gather URL of the custom site `name`: the action site's URL with "actionsite" replaced by
// the name as written. The name becomes a site name, a folder name and a URL path segment, so
// only the tag alphabet is let through after the prefix.
URL BuildCustomSiteGatherURL(const URL& actionSiteURL, const UStringRef<UTF8>& name);

// Removes the custom sites that are no longer listed, whose tag is not a custom site name or
// whose URL does not match the action site's any more, then subscribes every listed name that has
// no site. Throws BadActionsiteURL when there is no action site; errors for one site or one name
// are contained.
void ResolveCustomSites();
