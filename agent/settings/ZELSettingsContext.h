// ZELSettingsContext: hands the agent's dated setting stores to the setting inspectors. The
// evaluation contexts of the agent and of the query tools derive from it.
#pragma once

#include "agent/settings/SettingStore.h"

class ZELSettingsContext {
public:
    virtual ~ZELSettingsContext() = default;
    // The settings store proper ("Software\Tarnel\Morvane\Settings").
    virtual SettingStore<UnixSettingIterator>& GetInspectorSettingStore();
    // The sites store, whose sections are sites.
    virtual SettingStore<UnixSettingIterator>& GetInspectorSitesStore();
    virtual SettingStore<UnixSettingIterator>& Settings() const;
};
