// The dated settings store on the configuration files, with the routing of secret values to the
// password file.
#include "agent/settings/UnixSettingStore.h"

#include "agent/settings/configfiles/ClientObfSettingMapping.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/TextObfuscator.h"

#include <vector>

namespace UnixPlatform {
namespace {

// Protects `value` and stores it in the agent's password file under the setting's key name.
bool StoreSecret(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    try {
        const auto& mapping = ClientObfSettingMapping::The();
        const AutoUString<UTF8> protectedValue = textobfuscator::Obfuscate(value);
        return configobfuscator::UpdatePasswordFile(configobfuscator::ZELClientOBFFile,
                                                    mapping.GetObfKeyName(name), protectedValue);
    } catch (...) {
        return false;
    }
}

bool IsSecret(const UStringRef<UTF8>& name) {
    return ClientObfSettingMapping::The().DoesRequireObfuscation(name);
}

// Whether a setting of that name reads back as itself; no other is written or cleared.
bool Keepable(const UStringRef<UTF8>& name) {
    return SettingNameProblem(UTF8ToStd(name)).empty();
}

} // namespace

UnixSettingStore::UnixSettingStore(const UStringRef<UTF8>& baseKeyPath, std::int32_t root)
    : root_(root), base_(baseKeyPath) {}

UnixSetting UnixSettingStore::SettingOf(const Text& section, const Text& name) const {
    CopiedUString<UTF8> path(base_);
    path += U8("\\");
    path += section;
    return UnixSetting(root_, path, name);
}

UnixSettingIterator UnixSettingStore::IteratorForSection(const Text& section) {
    return UnixSettingIterator(root_, base_, section);
}

UnixSettingIterator UnixSettingStore::IteratorForSingleItem(const Text& section, const Text& name) {
    return UnixSettingIterator(root_, base_, section, name);
}

UnixSettingIterator UnixSettingStore::IteratorForAllSettings() {
    return UnixSettingIterator(root_, base_);
}

bool UnixSettingStore::Set(const Text& section, const Text& name, const Text& value, Instant date,
                           bool* older) {
    if (!Keepable(name)) return false;
    UnixSetting setting = SettingOf(section, name);
    if (!IsSecret(name)) return setting.SetValue(value, date, older);
    // The date decides before the password file is touched: a refused secret changes nothing.
    if (setting.IsEarlierThanStoredDate(date)) {
        if (older) *older = true;
        return false;
    }
    // A secret that did not reach the password file must not be replaced by an empty value.
    if (!StoreSecret(name, value)) return false;
    return setting.SetValue(Text(), date, older);
}

bool UnixSettingStore::SetValueOnly(const Text& section, const Text& name, const Text& value) {
    if (!Keepable(name)) return false;
    UnixSetting setting = SettingOf(section, name);
    if (!IsSecret(name)) return setting.SetValueOnly(value);
    if (!StoreSecret(name, value)) return false;
    return setting.SetValueOnly(Text());
}

bool UnixSettingStore::SetDateOnly(const Text& section, const Text& name, Instant date) {
    if (!Keepable(name)) return false;
    return SettingOf(section, name).SetDateOnly(date);
}

bool UnixSettingStore::Clear(const Text& section, const Text& name, Instant date, bool* older) {
    if (!Keepable(name)) return false;
    UnixSetting setting = SettingOf(section, name);
    if (IsSecret(name)) {
        // As Delete answers a refused deletion: nothing changes, and that is no failure.
        if (setting.IsEarlierThanStoredDate(date)) {
            if (older) *older = true;
            return true;
        }
        if (!StoreSecret(name, Text())) return false;
    }
    return setting.Delete(date, older);
}

// optional: every change is written to the settings file as it is made, so there is nothing left to
// flush
bool UnixSettingStore::Flush(const Text&, const Text&) {
    return true;
}

// optional: every change is written to the settings file as it is made, so there is nothing left to
// flush
bool UnixSettingStore::Flush(const Text&) {
    return true;
}

// optional: every change is written to the settings file as it is made, so there is nothing left to
// flush
bool UnixSettingStore::Flush() {
    return true;
}

bool UnixSettingStore::ResetDates(const Text& section) {
    bool all = true;
    for (auto settings = IteratorForSection(section); !settings.AtEnd(); ++settings)
        all = settings->ResetDate() && all;
    return all;
}

bool UnixSettingStore::ResetDates() {
    const RegStringBulkDeleter bulk;
    bool all = true;
    for (auto settings = IteratorForAllSettings(); !settings.AtEnd(); ++settings)
        all = settings->ResetDate(bulk) && all;
    return bulk.Commit() && all;
}

bool UnixSettingStore::RemoveSetting(const Text& section, const Text& name) {
    auto setting = IteratorForSingleItem(section, name);
    return setting.AtEnd() || setting->Remove();
}

bool UnixSettingStore::RemoveCollected(const Text& section, const Text& prefix) {
    // The deleter comes first: it holds the lock over the whole pass. The settings are collected
    // before any is removed, so that the removals do not disturb the enumeration.
    const RegStringBulkDeleter bulk;
    const std::string head = UTF8ToStd(prefix);
    std::vector<UnixSetting> collected;
    for (auto settings = IteratorForSection(section); !settings.AtEnd(); ++settings)
        if (UTF8ToStd(settings.Name()).starts_with(head)) collected.push_back(*settings);
    bool all = true;
    for (auto& setting : collected)
        all = setting.Remove(bulk) && all;
    return bulk.Commit() && all;
}

bool UnixSettingStore::RemoveSettingsWithPrefix(const Text& section, const Text& prefix) {
    return RemoveCollected(section, prefix);
}

bool UnixSettingStore::RemoveSettings(const Text& section) {
    return RemoveCollected(section, Text());
}

bool UnixSettingStore::RemoveSettings() {
    std::vector<UnixSetting> collected;
    for (auto settings = IteratorForAllSettings(); !settings.AtEnd(); ++settings)
        collected.push_back(*settings);
    bool all = true;
    for (auto& setting : collected)
        all = setting.Remove() && all;
    return all;
}

} // namespace UnixPlatform
