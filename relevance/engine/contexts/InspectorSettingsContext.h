// InspectorSettingsContext: the host's setting stores, for the setting inspectors.
#pragma once

template <class Iterator>
class SettingStore;
class UnixSettingIterator;

class InspectorSettingsContext {
public:
    virtual ~InspectorSettingsContext() = default;
    // The client settings store.
    virtual SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const = 0;
    // The sites store, whose sections are sites.
    virtual SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const = 0;
    // The store that holds the client's own state ("Client" section and its peers).
    virtual SettingStore<UnixSettingIterator>& Settings() const = 0;
};
