// Site folder names from mastheads.
#include "agent/sites/SiteNames.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/sites/SiteMap.h"
#include "agent/sites/SiteMapHolder.h"
#include "files/storage/StoragePath.h"

#include <string>

namespace {

// Turns a locator and masthead name into a site folder name that no site-map entry uses yet. The
// naming function first asks the site map for the locator, then conditions and cleans the text,
// and probes names until one is free. It reserves nothing, so a name stays free only until another
// entry takes it.
bool Valid(std::uint8_t byte) {
    return StoragePath::IsValidFileNameCharacter(byte);
}

// Steps 4 to 7 of the naming: trimmed and cleared of invalid bytes, "Unnamed" when empty.
std::string CleanName(const UStringRef<UTF8>& conditioned) {
    const std::uint8_t* begin = conditioned.begin();
    const std::uint8_t* end = conditioned.end();
    // Dots are stripped only in front; the trailing loop leaves them, so ".News. " becomes
    // "News.".
    while (begin != end && (*begin == ' ' || *begin == '.' || !Valid(*begin)))
        ++begin;
    while (end != begin && (end[-1] == ' ' || !Valid(end[-1])))
        --end;
    std::string name;
    for (const std::uint8_t* p = begin; p != end; ++p)
        if (Valid(*p)) name.push_back(static_cast<char>(*p));
    return name.empty() ? std::string("Unnamed") : name;
}

} // namespace

AutoUString<UTF8> CreateSiteNameFromMasthead(const UStringRef<UTF8>& locator,
                                             const UStringRef<UTF8>& mastheadName) {
    // This lookup comes first so that a known site keeps its folder, even when its masthead name
    // has changed.
    if (const SiteMap* existing = SiteMapHolder::SearchForSiteLocator(locator))
        return MakeUString(existing->name.Ref());
    const UStringRef<UTF8> base = mastheadName.IsEmpty() ? locator : mastheadName;
    const std::string name = CleanName(StoragePath::ConditionSiteName(base).Ref());
    if (SiteMapHolder::SearchForSiteName(StdToUTF8Ref(name)) == nullptr)
        return MakeUString(StdToUTF8Ref(name));
    // With "News" and "News.0" taken the result is "News.1"; "Unnamed" is numbered the same way.
    for (int j = 0; j <= 1000; ++j) {
        const std::string candidate = name + "." + std::to_string(j);
        if (SiteMapHolder::SearchForSiteName(StdToUTF8Ref(candidate)) == nullptr)
            return MakeUString(StdToUTF8Ref(candidate));
    }
    return AutoUString<UTF8>();
}

FileLocation SiteProfileLocation(const SiteMap& site) {
    return StoragePath::SiteProfileLocationOfSite(site.name.Ref());
}

FileLocation SiteProfileFileLocation(const SiteMap& site) {
    return StoragePath::SiteProfileFileLocationOfSite(site.name.Ref());
}
