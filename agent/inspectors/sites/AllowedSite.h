// Whether a site with a given locator may be used. No allowed-sites configuration is read yet,
// so every site is allowed; a missing configuration never throws.
#pragma once

#include "foundation/core/textview/UStringRef.h"

bool AllowedSite(const UStringRef<UTF8>& locator, bool custom);
