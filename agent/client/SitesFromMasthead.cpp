// Sites from mastheads.
#include "agent/client/SitesFromMasthead.h"

Site* AddSiteFromMasthead(const FileLocation&, bool) {
    return nullptr;
}
Site* AddOperatorSiteFromMasthead(const FileLocation&, const UStringRef<UTF8>&, std::uint32_t) {
    return nullptr;
}
Site* AddMailboxSiteFromMasthead(const FileLocation&, std::uint64_t) {
    return nullptr;
}
void TransferActionSiteMastheadInformation(const Masthead&) {}
