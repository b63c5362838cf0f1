// The settings context of the inspectors: the process-wide named stores.
#include "agent/settings/ZELSettingsContext.h"

#include "agent/settings/NamedSettingStores.h"

SettingStore<UnixSettingIterator>& ZELSettingsContext::GetInspectorSettingStore() const {
    return UnixPlatform::ZELSettingStore();
}

SettingStore<UnixSettingIterator>& ZELSettingsContext::GetInspectorSitesStore() const {
    return UnixPlatform::ZELSitesStore();
}

SettingStore<UnixSettingIterator>& ZELSettingsContext::Settings() const {
    return UnixPlatform::ZELSettingStore();
}
