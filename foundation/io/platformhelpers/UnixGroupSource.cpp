// The system's group database through the reentrant lookup, and the installed source.
#include "foundation/io/platformhelpers/UnixGroupSource.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace UnixPlatform {

namespace {

std::atomic<GroupSource*> installedGroupSource{nullptr};

} // namespace

int SystemGroupSource::FindByGid(gid_t gid, group& entry, char* buffer, std::size_t size,
                                 group*& found) {
    found = nullptr;
    return ::getgrgid_r(gid, &entry, buffer, size, &found);
}

GroupSource& TheGroupSource() {
    if (GroupSource* installed = installedGroupSource.load()) return *installed;
    static SystemGroupSource system;
    return system;
}

void SetGroupSource(GroupSource* source) {
    installedGroupSource.store(source);
}

std::vector<gid_t> UserGroupList(const char* name, gid_t group) {
    constexpr std::size_t cMostGroups = 65536;
    std::vector<gid_t> groups(32);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(name, group, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        // Too small: count now says how many there are.
        if (groups.size() >= cMostGroups) return {group};
        groups.resize(std::max(static_cast<std::size_t>(count), 2 * groups.size()));
    }
}

} // namespace UnixPlatform
