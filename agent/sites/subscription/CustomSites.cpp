// Custom-site gather URLs and the resolution of the subscribed custom sites against the
// "CustomSites" settings array.
#include "agent/sites/subscription/CustomSites.h"

#include "agent/sites/GatherURLs.h"
#include "agent/sites/Site.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/textops/TextSearch.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Derives a custom site's gather URL from the action site's URL, and uses that derivation to bring
// the subscribed custom sites in line with the configured names. ResolveCustomSites makes two
// passes: the first walks the shared list Site::m_list and removes what RemovalReason rejects, the
// second subscribes names whose expected URL no custom site has. The order matters: once a site
// with a stale URL is gone, its name can be subscribed afresh in the same run. Errors are caught
// per site and per name, so one bad entry does not stop the others.
const UStringRef<UTF8> cCustomSiteNamePrefix = U8("CustomSite_");
const UStringRef<UTF8> cActionSiteEnding = U8("/actionsite");
// The word "actionsite": what the custom site's name replaces.
constexpr std::size_t cActionSiteWordSize = 10;

constexpr std::string_view cUnknownReason = "Removing custom site for unknown reason.";
constexpr std::string_view cNotListedReason = "Removing custom site.  Site no longer subscribed.";
constexpr std::string_view cMismatchReason = "Removing custom site (url mismatch)";

bool Listed(const std::vector<CopiedUString<UTF8>>& names, const UStringRef<UTF8>& tag) {
    return std::any_of(names.begin(), names.end(),
                       [&](const CopiedUString<UTF8>& name) { return name.Ref() == tag; });
}

bool HasCustomSiteWithURL(const URL& url) {
    for (Site* site = Site::m_list; site != nullptr; site = site->Next())
        if (site->m_siteType.IsCustomSite() && site->m_siteLocator == url) return true;
    return false;
}

// Why the custom site `site` is to go, or the empty text when it stays.
std::string_view RemovalReason(Site& site, const Site& actionSite,
                               const std::vector<CopiedUString<UTF8>>& names, bool& mismatch) {
    const UStringRef<UTF8> tag = site.SiteTag();
    if (!HasCustomSitePrefix(tag)) return cUnknownReason;
    if (!Listed(names, tag)) return cNotListedReason;
    // The expected URL is rebuilt from the action site's present URL, so a moved action site makes
    // its old custom sites mismatch. The builder throws for a tag such as "CustomSite_a.b", which
    // ResolveCustomSites turns into the unknown reason.
    if (BuildCustomSiteGatherURL(actionSite.m_siteLocator, tag) == site.m_siteLocator) return {};
    mismatch = true;
    return cMismatchReason;
}

class CustomSiteRemoval {
public:
    explicit CustomSiteRemoval(SubscriptionServices& services) : services_(services) {}

    // Logs the reason to the site's log, tells the report manager and deletes the site. An
    // error before the deletion removes the site for an unknown reason instead; one after it is
    // dropped, the site being gone.
    void Remove(Site& site, std::string_view reason) {
        try {
            Steps(site, reason);
        } catch (...) {
            // Once deleting_ is set the site may already be freed, so it must not be touched
            // again. Before that, the failure came from the log or the notice, and the steps can
            // be run once more.
            if (deleting_) return;
            try {
                Steps(site, cUnknownReason);
            } catch (...) {
            }
        }
    }

private:
    void Steps(Site& site, std::string_view reason) {
        services_.SiteLogEntry(site, reason);
        services_.NotifyDeletionSite(site);
        deleting_ = true;
        services_.DeleteSite(site);
    }

    SubscriptionServices& services_;
    bool deleting_ = false;
};

} // namespace

bool HasCustomSitePrefix(const UStringRef<UTF8>& name) {
    const std::size_t size = cCustomSiteNamePrefix.SizeInUnits();
    // The size test must come first: for a shorter name, begin() + size would lie past the end.
    return name.SizeInUnits() >= size &&
           EqualIgnoringCase(UStringRef<UTF8>(name.begin(), name.begin() + size),
                             cCustomSiteNamePrefix);
}

URL BuildCustomSiteGatherURL(const URL& actionSiteURL, const UStringRef<UTF8>& name) {
    const UStringRef<UTF8> text = actionSiteURL.UText();
    // The ending includes the slash, so ".../myactionsite" is refused. A match also guarantees at
    // least 11 units, so subtracting the 10 of the word below cannot wrap, and the slash stays in
    // place for the name.
    if (!EndsWith(text, cActionSiteEnding)) throw BadActionsiteURL();
    if (!HasCustomSitePrefix(name)) throw BadSiteTag();
    const UStringRef<UTF8> tag(name.begin() + cCustomSiteNamePrefix.SizeInUnits(), name.end());
    if (!ValidSiteTag(tag)) throw BadSiteTag();
    std::string joined(reinterpret_cast<const char*>(text.begin()),
                       text.SizeInUnits() - cActionSiteWordSize);
    joined.append(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(joined.data());
    return URL(UStringRef<UTF8>(bytes, bytes + joined.size()));
}

void ResolveCustomSites() {
    SubscriptionServices& services = SubscriptionServices::Current();
    Site* actionSite = services.ActionSite();
    if (actionSite == nullptr) throw BadActionsiteURL();
    const FileLocation masthead = services.ActionMastheadLocation();
    const std::vector<CopiedUString<UTF8>> names = services.CustomSiteNames();

    for (Site *site = Site::m_list, *next = nullptr; site != nullptr; site = next) {
        // Read before the removal, which may delete the site and its link to the next one.
        next = site->Next();
        if (!site->m_siteType.IsCustomSite()) continue;
        bool mismatch = false;
        std::string_view reason;
        try {
            reason = RemovalReason(*site, *actionSite, names, mismatch);
        } catch (...) {
            reason = cUnknownReason;
        }
        if (reason.empty()) continue;
        // A new object for each site, because deleting_ is never reset.
        CustomSiteRemoval(services).Remove(*site, reason);
        if (mismatch) services.MarkSiteSetChanged();
    }

    for (const CopiedUString<UTF8>& name : names) {
        try {
            // Sites made earlier in this loop are found too, so a name listed twice is subscribed
            // once.
            if (HasCustomSiteWithURL(BuildCustomSiteGatherURL(actionSite->m_siteLocator, name)))
                continue;
            services.SubscribeCustomSite(masthead, name);
            services.MarkSiteSetChanged();
        } catch (...) {
            // A name that makes no gather URL, or that fails to subscribe, is skipped.
        }
    }
}
