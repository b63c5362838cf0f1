// LookupCustomSiteName: the display name of a custom site, kept in the "CustomSites" section of
// the agent's settings under the site's stored name.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

// The value stored under `storedName`; the empty text when there is none.
AutoUString<UTF8> LookupCustomSiteName(const UStringRef<UTF8>& storedName);
