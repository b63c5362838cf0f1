// The allowed-sites rule without a configuration: every site is allowed.
#include "agent/inspectors/sites/AllowedSite.h"

bool AllowedSite(const UStringRef<UTF8>&, bool) {
    return true;
}
