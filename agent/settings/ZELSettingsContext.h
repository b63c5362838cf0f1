// ZELSettingsContext: hands the agent's dated setting stores to the setting inspectors. The
// evaluation contexts of the agent and of the query tools derive from it.
#pragma once

#include "agent/settings/SettingStore.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"

class ZELSettingsContext : public InspectorSettingsContext {
public:
    // The settings store proper ("Software\Tarnel\Morvane\Settings").
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override;
    // The sites store, whose sections are sites.
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override;
    // The settings store proper again, where the client's own state is kept.
    SettingStore<UnixSettingIterator>& Settings() const override;
};
