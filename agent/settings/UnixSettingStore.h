// UnixPlatform::UnixSettingStore: the dated settings under one base key path, kept in the
// configuration files (RegistrySimulator.h). Settings that ClientObfSettingMapping names keep no
// value in the configuration file: their value is protected (TextObfuscator.h) and
// stored in the agent's password file (ConfigObfuscator.h), and the setting itself gets an empty
// value with its date. Reads return the "value" text as stored.
#pragma once

#include "agent/settings/SettingStore.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

namespace UnixPlatform {

class UnixSettingStore : public SettingStore<UnixSettingIterator> {
public:
    explicit UnixSettingStore(const UStringRef<UTF8>& baseKeyPath, std::int32_t root = 0);

    UnixSettingIterator IteratorForSection(const Text& section) override;
    UnixSettingIterator IteratorForSingleItem(const Text& section, const Text& name) override;
    // For a protected setting the password file is written first; when that (or the protection)
    // fails, nothing else is written and the result is false.
    bool Set(const Text& section, const Text& name, const Text& value, Instant date,
             bool* older) override;
    bool SetValueOnly(const Text& section, const Text& name, const Text& value) override;
    bool SetDateOnly(const Text& section, const Text& name, Instant date) override;
    bool Clear(const Text& section, const Text& name, Instant date, bool* older) override;
    // Every write is already in the file: these return true.
    bool Flush(const Text& section, const Text& name) override;
    bool Flush(const Text& section) override;
    bool Flush() override;
    bool ResetDates(const Text& section) override;
    // One rewrite of the file for all settings.
    bool ResetDates() override;
    // True for a setting that does not exist.
    bool RemoveSetting(const Text& section, const Text& name) override;
    // The settings of `section` whose names begin with `prefix` (bytes, case-sensitive), in one
    // rewrite.
    bool RemoveSettingsWithPrefix(const Text& section, const Text& prefix) override;
    bool RemoveSettings(const Text& section) override;
    bool RemoveSettings() override;
    virtual UnixSettingIterator IteratorForAllSettings();

    const CopiedUString<UTF8>& BaseKeyPath() const { return base_; }

private:
    UnixSetting SettingOf(const Text& section, const Text& name) const;
    bool RemoveCollected(const Text& section, const Text& prefix);

    std::int32_t root_;
    CopiedUString<UTF8> base_;
};

} // namespace UnixPlatform
