// The query tools' folder options.
#include "tools/query/options/OVKOptionsManager.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"

namespace {

// The global option `name`, or `fallback` when the settings do not hold it; never stores.
FileLocation GlobalOptionLocation(const UStringRef<UTF8>& name, const FileLocation& fallback) {
    return UnixPlatform::ZELGlobalOptionStore().GetFileLocationWithDefault(name, fallback, false);
}

} // namespace

OVKOptionsManager::OVKOptionsManager() {
    UnixPlatform::RefreshOptions();
}

OVKOptionsManager& OVKOptionsManager::The() {
    static OVKOptionsManager manager;
    return manager;
}

const FileLocation& OVKOptionsManager::StorageLocation() const {
    static const FileLocation location =
        GlobalOptionLocation(U8("StoragePath"), UnixPlatform::GetDefaultStorageLocation());
    return location;
}

const FileLocation& OVKOptionsManager::LibLocation() const {
    static const FileLocation location =
        GlobalOptionLocation(U8("LibPath"), UnixPlatform::GetDefaultLibLocation());
    return location;
}
