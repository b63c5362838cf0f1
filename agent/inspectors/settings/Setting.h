// The relevance "setting": one item of the host's setting stores, held as a copy of the store
// iterator standing on it. The item's value and effective date are read from the configuration
// files when first asked and then kept, so the properties of one value agree with each other.
// Also the lookups and listings that other inspector families build on.
#pragma once

#include "agent/settings/SettingStore.h"
#include "agent/settings/UnixSettingIterator.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <optional>

class setting {
public:
    static constexpr const char* inspectorTypeName = "setting";

    // The item the iterator stands on; NoSuchObject when it is at its end.
    explicit setting(const WrappedSettingIterator<UnixSettingIterator>& iterator);

    // The item, its value and date loaded on first use.
    UnixSetting& Item() const { return *iterator; }
    // The item name: as stored for a listed item, as asked for one found by name.
    const CopiedUString<UTF8>& Name() const { return iterator.Get().Name(); }
    bool Deleted() const { return Item().Deleted(); }

private:
    mutable WrappedSettingIterator<UnixSettingIterator> iterator;
};

// The client store and the sites store of the evaluating program; NoInspectorContext without
// the settings interface.
SettingStore<UnixSettingIterator>& GetSettingStore();
SettingStore<UnixSettingIterator>& GetSitesStore();

// The item `name` of `section` in `store`, deleted ones included; false for an empty name or an
// absent item. The result may have no storage: the caller asks only whether there is one.
bool findSetting(InspectorResult<setting> result, SettingStore<UnixSettingIterator>& store,
                 const UStringRef<UTF8>& section, const UStringRef<UTF8>& name);
// findSetting on the client store.
bool setting_of_section(InspectorResult<setting> result, const UStringRef<UTF8>& section,
                        const UStringRef<UTF8>& name);
// The item's value (for a protected setting its protected form); false for a deleted item.
bool value_of(InspectorResult<inspector_string> result, Of, const setting& value);

// The listing of one section: its existing, undeleted items one level below it, in the store's
// order. Made empty by the engine; Start positions it.
class setting_iterator {
public:
    void Start(SettingStore<UnixSettingIterator>& store, const UStringRef<UTF8>& section);
    // Start on the client store.
    void Start(const UStringRef<UTF8>& section);
    // The next existing, undeleted item; NoSuchObject when the section is exhausted.
    setting Next();
    // The store enumeration has ended; does not look ahead for items that count.
    bool Finished() const;

private:
    std::optional<WrappedSettingIterator<UnixSettingIterator>> iterator;
};
