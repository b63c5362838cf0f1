// The system's group database through the reentrant lookup, and the installed source.
#include "foundation/io/platformhelpers/UnixGroupSource.h"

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

} // namespace UnixPlatform
