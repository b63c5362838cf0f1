// CurrentSite: the site map holder's current site for the span of a scope.
#include "agent/actions/running/CurrentSite.h"

#include "agent/sites/SiteMapHolder.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"

#include <string_view>

namespace {

const SiteMap* FindSiteMap(const UStringRef<UTF8>& text) {
    const URL url(text);
    return SiteMapHolder::SearchForSiteLocator(url.UText());
}

UStringRef<UTF8> AsUTF8(ConstData bytes) {
    return StdToUTF8Ref(
        std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size()));
}

} // namespace

CurrentSite::CurrentSite(ConstData siteUrl) : CurrentSite(AsUTF8(siteUrl)) {}

CurrentSite::CurrentSite(const UStringRef<UTF8>& siteUrl)
    : previous(SiteMapHolder::GetCurrentSite()) {
    SiteMapHolder::SetCurrentSite(FindSiteMap(siteUrl));
}

CurrentSite::~CurrentSite() {
    SiteMapHolder::SetCurrentSite(previous);
}
