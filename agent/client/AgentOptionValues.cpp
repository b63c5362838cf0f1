// The options manager's values over the agent's settings stores: the option cache, the client
// settings section, the global option store and the platform's locations.
#include "agent/client/AgentOptionValues.h"
#include "agent/client/ClientDebugMessages.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

// Every value goes through a copy that ends in a NUL, as the stores' readers expect of a name.
UStringRef<UTF8> Text(const std::string& text) {
    return StdToUTF8Ref(text);
}

SubsectionStore& GlobalStore() {
    return UnixPlatform::ZELGlobalOptionStore();
}

} // namespace

std::optional<std::string> AgentGlobalOptionValues::GetString(std::string_view name) {
    const std::string key(name);
    bool found = false;
    AutoUString<UTF8> value = GlobalStore().GetString(Text(key), found);
    if (!found) return std::nullopt;
    return UTF8ToStd(value);
}

bool AgentGlobalOptionValues::SetString(std::string_view name, std::string_view value) {
    const std::string key(name), text(value);
    return GlobalStore().SetString(Text(key), Text(text));
}

std::optional<std::uint32_t> AgentGlobalOptionValues::GetUInt32(std::string_view name) {
    const std::string key(name);
    bool found = false;
    const std::uint32_t value = GlobalStore().GetUInt32(Text(key), found);
    if (!found) return std::nullopt;
    return value;
}

bool AgentGlobalOptionValues::SetUInt32(std::string_view name, std::uint32_t value) {
    const std::string key(name);
    return GlobalStore().SetUInt32(Text(key), value);
}

std::optional<std::uint64_t> AgentGlobalOptionValues::GetUInt64(std::string_view name) {
    const std::string key(name);
    bool found = false;
    const std::uint64_t value = GlobalStore().GetUInt64(Text(key), found, 0);
    if (!found) return std::nullopt;
    return value;
}

bool AgentGlobalOptionValues::SetUInt64(std::string_view name, std::uint64_t value) {
    const std::string key(name);
    return GlobalStore().SetUInt64(Text(key), value);
}

std::optional<std::int64_t> AgentGlobalOptionValues::GetInt64(std::string_view name) {
    const std::string key(name);
    bool found = false;
    const std::int64_t value =
        GlobalStore().GetInt64(Text(key), found, SubsectionStore::cAcceptUnsignedBits);
    if (!found) return std::nullopt;
    return value;
}

bool AgentGlobalOptionValues::SetInt64(std::string_view name, std::int64_t value) {
    const std::string key(name);
    return GlobalStore().SetInt64(Text(key), value);
}

std::optional<bool> AgentGlobalOptionValues::GetBool(std::string_view name) {
    const std::string key(name);
    bool found = false;
    const bool value = GlobalStore().GetBool(Text(key), found);
    if (!found) return std::nullopt;
    return value;
}

bool AgentGlobalOptionValues::SetBool(std::string_view name, bool value) {
    const std::string key(name);
    return GlobalStore().SetBool(Text(key), value);
}

std::optional<FileLocation> AgentGlobalOptionValues::GetFileLocation(std::string_view name) {
    const std::string key(name);
    bool found = false;
    FileLocation value = GlobalStore().GetFileLocation(Text(key), found);
    if (!found) return std::nullopt;
    return value;
}

bool AgentGlobalOptionValues::SetFileLocation(std::string_view name, const FileLocation& location) {
    const std::string key(name);
    return GlobalStore().SetFileLocation(Text(key), location);
}

void AgentGlobalOptionValues::Flush(std::string_view name) {
    const std::string key(name);
    if (!GlobalStore().Flush(Text(key))) throw GlobalOptionStoreError();
}

void AgentOptionValues::RefreshOptions() {
    UnixPlatform::RefreshOptions();
    OptionCache::The().Update();
}

std::uint32_t AgentOptionValues::GetOptionValueNumeric(NumericOptionId id) {
    return ::GetOptionValueNumeric(id);
}

bool AgentOptionValues::GetOptionValueBoolean(BooleanOptionId id) {
    return ::GetOptionValueBoolean(id);
}

std::string AgentOptionValues::GetOptionValueString(StringOptionId id) {
    return UTF8ToStd(::GetOptionValueString(id));
}

bool AgentOptionValues::IsOptionPresent(StringOptionId id) {
    bool isSet = false;
    ::GetOptionValueString(id, isSet);
    return isSet;
}

FileLocation AgentOptionValues::GetOptionValueFileLocation(FileLocationOptionId id) {
    return ::GetOptionValueFileLocation(id);
}

void AgentOptionValues::SetOptionValueBoolean(BooleanOptionId id, bool value) {
    ::SetOptionValueBoolean(id, value);
}

void AgentOptionValues::SetOptionValueString(StringOptionId id, std::string_view value) {
    const std::string text(value);
    ::SetOptionValueString(id, Text(text));
}

bool AgentOptionValues::GetSettingValueBoolean(std::string_view name, bool defaultValue) {
    const std::string key(name);
    bool value = defaultValue;
    ::GetSettingValueBoolean(Text(key), value, defaultValue);
    return value;
}

std::uint32_t AgentOptionValues::GetSettingValueNumeric(std::string_view name,
                                                        std::uint32_t minimum,
                                                        std::uint32_t maximum,
                                                        std::uint32_t defaultValue) {
    const std::string key(name);
    std::uint32_t value = defaultValue;
    ::GetSettingValueNumeric(Text(key), value, minimum, maximum, defaultValue);
    return value;
}

void AgentOptionValues::SetSettingValueString(std::string_view name, std::string_view value) {
    const std::string key(name), text(value);
    ::SetSettingValueString(Text(key), Text(text));
    OptionCache::The().SetChanged(Text(key));
}

std::optional<std::string> AgentOptionValues::GetSettingDateString(std::string_view name) {
    const std::string key(name);
    AutoUString<UTF8> text;
    bool found = false;
    if (!::GetSettingDateString(Text(key), text, found)) return std::nullopt;
    return UTF8ToStd(text);
}

void AgentOptionValues::SetSettingDateString(std::string_view name, std::string_view date) {
    const std::string key(name), text(date);
    ::SetSettingDateString(Text(key), Text(text));
}

bool AgentOptionValues::SetClientSetting(std::string_view name, std::string_view value,
                                         Instant effective) {
    const std::string key(name), text(value);
    const bool stored = UnixPlatform::ZELSettingStore().Set(U8("Client"), Text(key), Text(text),
                                                            effective, nullptr);
    OptionCache::The().SetChanged(Text(key));
    return stored;
}

// The platform's locations are fixed for the process: each is taken once.
const FileLocation& AgentOptionValues::DefaultStorageLocation() {
    static const FileLocation location(UnixPlatform::GetDefaultStorageLocation());
    return location;
}

const FileLocation& AgentOptionValues::DefaultLibLocation() {
    static const FileLocation location(UnixPlatform::GetDefaultLibLocation());
    return location;
}

const FileLocation& AgentOptionValues::ActionMastheadLocation() {
    static const FileLocation location(UnixPlatform::ActionMasthead());
    return location;
}

void AgentOptionValues::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void AgentOptionValues::DebugMessage(std::string_view text, std::string_view value) {
    ClientDebug::Message(std::string(text) + std::string(value));
}

void AgentOptionValues::RelaySelectMessage(std::string_view text, std::string_view value) {
    ClientDebug::RelaySelect(text, value);
}

AgentOptionValues& InstalledAgentOptionValues() {
    static AgentOptionValues values;
    return values;
}

void InstallAgentOptionValues() {
    OptionsManager::InstallOptionValues(InstalledAgentOptionValues());
}
