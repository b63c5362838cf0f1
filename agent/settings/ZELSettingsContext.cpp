// The settings context of the inspectors.
#include "agent/settings/ZELSettingsContext.h"

#include "agent/settings/NamedSettingStores.h"

SettingStore<UnixSettingIterator>& ZELSettingsContext::GetInspectorSettingStore() {
    return UnixPlatform::ZELSettingStore();
}

SettingStore<UnixSettingIterator>& ZELSettingsContext::GetInspectorSitesStore() {
    return UnixPlatform::ZELSitesStore();
}

SettingStore<UnixSettingIterator>& ZELSettingsContext::Settings() const {
    return UnixPlatform::ZELSettingStore();
}
