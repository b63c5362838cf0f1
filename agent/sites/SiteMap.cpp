// SiteMap: the locator and its decoded form.
#include "agent/sites/SiteMap.h"

#include <algorithm>
#include <string>

namespace {

int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

SiteMap::SiteMap(const FileLocation& folder, const UStringRef<UTF8>& name,
                 const UStringRef<UTF8>& locator, const SiteType& type, std::uint32_t position,
                 Instant startDate, Instant lastDate, ScheduleOption option,
                 std::uint32_t currentVersion, ConstManyVersionRef manyVersion,
                 std::uint32_t publisherRepeat, std::uint32_t userRepeat)
    : folder(folder), name(name), siteType(type), position(position), startDate(startDate),
      lastDate(lastDate), scheduleOption(option), currentVersion(currentVersion),
      publisherRepeat(publisherRepeat), userRepeat(userRepeat) {
    SetSiteLocator(locator);
    SetManyVersion(manyVersion);
}

void SiteMap::SetManyVersion(ConstManyVersionRef manyVersion) {
    currentManyVersion = ManyVersion();
    const std::size_t count = std::min<std::size_t>(manyVersion.size(), ManyVersion::partCount);
    std::copy(manyVersion.begin(), manyVersion.begin() + count, currentManyVersion.begin());
}

void SiteMap::SetSiteLocator(const UStringRef<UTF8>& locator) {
    siteLocator = locator;
    // Percent-escapes become their bytes; a '%' without two hex digits stays.
    std::basic_string<std::uint8_t> decoded;
    const std::uint8_t* p = locator.begin();
    while (p != locator.end()) {
        if (*p == '%' && locator.end() - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            decoded.push_back(static_cast<std::uint8_t>(HexValue(p[1]) * 16 + HexValue(p[2])));
            p += 3;
            continue;
        }
        decoded.push_back(*p++);
    }
    siteLocatorDecoded = UStringRef<UTF8>(decoded.data(), decoded.data() + decoded.size());
}
