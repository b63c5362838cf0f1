// SettingStore<Iterator>: the abstract store of sections of dated settings (UnixSettingStore.h
// is the one implementation). Writers return true on success; Set and Clear report through
// `older` (when not null) that a change was refused because the stored effective date is later.
#pragma once

#include "agent/settings/UnixSettingIterator.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"

template <class Iterator>
class SettingStore {
public:
    using Text = UStringRef<UTF8>;

    virtual ~SettingStore() = default;

    virtual Iterator IteratorForSection(const Text& section) = 0;
    virtual Iterator IteratorForSingleItem(const Text& section, const Text& name) = 0;
    virtual bool Set(const Text& section, const Text& name, const Text& value, Instant date,
                     bool* older) = 0;
    virtual bool SetValueOnly(const Text& section, const Text& name, const Text& value) = 0;
    virtual bool SetDateOnly(const Text& section, const Text& name, Instant date) = 0;
    // Leaves a deletion mark dated `date`.
    virtual bool Clear(const Text& section, const Text& name, Instant date, bool* older) = 0;
    virtual bool Flush(const Text& section, const Text& name) = 0;
    virtual bool Flush(const Text& section) = 0;
    virtual bool Flush() = 0;
    virtual bool ResetDates(const Text& section) = 0;
    virtual bool ResetDates() = 0;
    // Takes the setting away with its date: an older write may bring it back.
    virtual bool RemoveSetting(const Text& section, const Text& name) = 0;
    virtual bool RemoveSettingsWithPrefix(const Text& section, const Text& prefix) = 0;
    virtual bool RemoveSettings(const Text& section) = 0;
    virtual bool RemoveSettings() = 0;

    WrappedSettingIterator<Iterator> FindItem(const Text& section, const Text& name) {
        return WrappedSettingIterator<Iterator>(IteratorForSingleItem(section, name));
    }
    WrappedSettingIterator<Iterator> FindSection(const Text& section) {
        return WrappedSettingIterator<Iterator>(IteratorForSection(section));
    }
};
