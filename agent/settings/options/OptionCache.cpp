// The option cache: entry state beside the constant rows of OptionTables.cpp, each entry under a
// lock of its own.
#include "agent/settings/options/OptionCache.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "agent/settings/options/OptionTables.h"
#include "agent/settings/options/SettingValueReaders.h"

#include <algorithm>
#include <mutex>

using namespace optiontables;

namespace {

struct NumericState {
    std::mutex lock;
    std::uint32_t value = 0;
    bool loaded = false;
};

struct BooleanState {
    std::mutex lock;
    bool value = false;
    bool loaded = false;
};

struct StringState {
    std::mutex lock;
    std::shared_ptr<const std::string> value = std::make_shared<const std::string>();
    bool isSet = false;
    bool loaded = false;
};

struct FileLocationState {
    std::mutex lock;
    FileLocation value;
    bool isSet = false;
    bool loaded = false;
};

struct OptionStates {
    NumericState numeric[cNumericOptionCount];
    BooleanState boolean[cBooleanOptionCount];
    StringState strings[cStringOptionCount];
    FileLocationState files[cFileLocationOptionCount];
};

OptionStates& States() {
    static OptionStates states;
    return states;
}

void CheckId(std::uint32_t id, std::size_t count) {
    if (id >= count) throw InvalidOptionId();
}

UStringRef<UTF8> View(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

bool EqualWithoutCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The index of the row named `name` in `rows`, or -1.
template <class Row, std::size_t N>
long FindRow(const Row (&rows)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (EqualWithoutCase(rows[i].name, name)) return static_cast<long>(i);
    return -1;
}

// The name of row `id`; throws InvalidOptionId beyond the table.
template <class Row, std::size_t N>
UStringRef<UTF8> NameAt(const Row (&rows)[N], std::uint32_t id) {
    CheckId(id, N);
    return View(rows[id].name);
}

template <class Row, std::size_t N>
void CheckIds(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].id != i) throw SettingTableError();
}

bool IsAllowed(const StringOptionRow& row, std::string_view text) {
    if (!row.allowedValues) return true;
    return std::any_of(row.allowedValues->begin(), row.allowedValues->end(),
                       [&](const char* member) { return EqualWithoutCase(member, text); });
}

// A non-empty run of decimal digits whose number lies within minimum .. maximum.
bool IsNumberWithin(std::string_view text, std::uint64_t minimum, std::uint64_t maximum) {
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t number = 0;
    for (const char byte : text) {
        if (byte < '0' || byte > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(byte - '0');
    }
    return number <= 4294967295u && number >= minimum && number <= maximum;
}

// The value of a text entry as the store and, for a password setting, the password file hold it.
void LoadString(const StringOptionRow& row, StringState& state) {
    const UStringRef<UTF8> name = View(row.name);
    const bool password = row.obfKeyName[0] != 0;
    bool found = false;
    std::uint32_t fromAgentFile = 0;
    std::string text = UTF8ToStd(
        ZELClientSettingStore().GetString(name, found, password ? &fromAgentFile : nullptr));
    if (password && found) {
        if (text.empty())
            text =
                UTF8ToStd(configobfuscator::RetrievePasswordFromFile(View(row.obfKeyName), false));
        else if (fromAgentFile == 1)
            // A plain value left in the agent's own file: storing it again moves it, protected,
            // to the password file.
            SetSettingValueString(name, StdToUTF8Ref(text));
        text = UTF8ToStd(textobfuscator::Unobfuscate(StdToUTF8Ref(text)));
    }
    state.isSet = found;
    state.value = std::make_shared<const std::string>(found ? text : std::string(row.defaultValue));
    state.loaded = true;
}

StringState& LoadedString(StringOptionId id) {
    CheckId(id, cStringOptionCount);
    return States().strings[id];
}

} // namespace

OptionCache& OptionCache::The() {
    static OptionCache cache;
    return cache;
}

OptionCache::OptionCache() : lastParseTime_(0) {
    ValidateSettingTable();
}

void OptionCache::ValidateSettingTable() {
    CheckIds(numericOptionRows);
    CheckIds(booleanOptionRows);
    CheckIds(stringOptionRows);
    CheckIds(fileLocationOptionRows);
}

void OptionCache::Update() {
    const Instant parsed = GetLastConfigParsedTime();
    if (parsed.Microseconds() <= lastParseTime_.Microseconds()) return;
    MarkForReload();
    lastParseTime_ = parsed;
}

void OptionCache::MarkForReload() {
    auto& states = States();
    const auto unload = [](auto& entries) {
        for (auto& entry : entries) {
            std::lock_guard<std::mutex> locked(entry.lock);
            entry.loaded = false;
        }
    };
    unload(states.numeric);
    unload(states.boolean);
    unload(states.strings);
    unload(states.files);
}

void OptionCache::SetChanged(const UStringRef<UTF8>& name) {
    const std::string wanted = UTF8ToStd(name);
    const auto unload = [&](const auto& rows, auto& entries) {
        const long index = FindRow(rows, wanted);
        if (index < 0) return false;
        auto& entry = entries[static_cast<std::size_t>(index)];
        std::lock_guard<std::mutex> locked(entry.lock);
        entry.loaded = false;
        return true;
    };
    auto& states = States();
    unload(numericOptionRows, states.numeric) || unload(booleanOptionRows, states.boolean) ||
        unload(stringOptionRows, states.strings) || unload(fileLocationOptionRows, states.files);
}

bool OptionCache::IsValidValue(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value,
                               bool& known) const {
    const std::string wanted = UTF8ToStd(name), text = UTF8ToStd(value);
    known = true;
    if (const long i = FindRow(numericOptionRows, wanted); i >= 0) {
        const auto& row = numericOptionRows[i];
        return IsNumberWithin(text, row.minimum, row.maximum);
    }
    if (FindRow(booleanOptionRows, wanted) >= 0) return IsNumberWithin(text, 0, 1);
    if (const long i = FindRow(stringOptionRows, wanted); i >= 0)
        return IsAllowed(stringOptionRows[i], text);
    if (FindRow(fileLocationOptionRows, wanted) >= 0) return true;
    known = false;
    return true;
}

std::uint32_t OptionCache::GetValueNumeric(NumericOptionId id) {
    CheckId(id, cNumericOptionCount);
    const auto& row = numericOptionRows[id];
    auto& entry = States().numeric[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    if (!entry.loaded) {
        GetSettingValueNumeric(View(row.name), entry.value, row.minimum, row.maximum,
                               row.defaultValue);
        entry.loaded = true;
    }
    return entry.value;
}

bool OptionCache::GetValueBoolean(BooleanOptionId id) {
    CheckId(id, cBooleanOptionCount);
    const auto& row = booleanOptionRows[id];
    auto& entry = States().boolean[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    if (!entry.loaded) {
        GetSettingValueBoolean(View(row.name), entry.value, row.defaultValue);
        entry.loaded = true;
    }
    return entry.value;
}

std::shared_ptr<const std::string> OptionCache::GetValueStringShared(StringOptionId id,
                                                                     bool& isSet) {
    StringState& entry = LoadedString(id);
    std::lock_guard<std::mutex> locked(entry.lock);
    if (!entry.loaded) LoadString(stringOptionRows[id], entry);
    isSet = entry.isSet;
    return entry.value;
}

UStringRef<UTF8> OptionCache::GetValueString(StringOptionId id, bool& isSet) {
    return StdToUTF8Ref(*GetValueStringShared(id, isSet));
}

const FileLocation& OptionCache::GetValueFileLocation(FileLocationOptionId id, bool& isSet) {
    CheckId(id, cFileLocationOptionCount);
    auto& entry = States().files[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    if (!entry.loaded) {
        bool found = false;
        FileLocation location =
            ZELClientSettingStore().GetFileLocation(View(fileLocationOptionRows[id].name), found);
        entry.value = found ? std::move(location) : FileLocation();
        entry.isSet = found;
        entry.loaded = true;
    }
    isSet = entry.isSet;
    return entry.value;
}

bool OptionCache::SetValueNumeric(NumericOptionId id, std::uint32_t value) {
    CheckId(id, cNumericOptionCount);
    const auto& row = numericOptionRows[id];
    if (value < row.minimum || value > row.maximum) return false;
    auto& entry = States().numeric[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    entry.value = value;
    entry.loaded = true;
    SetSettingValueNumeric(View(row.name), value);
    return true;
}

bool OptionCache::SetValueBoolean(BooleanOptionId id, bool value) {
    CheckId(id, cBooleanOptionCount);
    auto& entry = States().boolean[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    entry.value = value;
    entry.loaded = true;
    SetSettingValueBoolean(View(booleanOptionRows[id].name), value);
    return true;
}

bool OptionCache::SetValueString(StringOptionId id, const UStringRef<UTF8>& text) {
    StringState& entry = LoadedString(id);
    const auto& row = stringOptionRows[id];
    std::string value = UTF8ToStd(text);
    if (!IsAllowed(row, value)) return false;
    std::lock_guard<std::mutex> locked(entry.lock);
    entry.isSet = true;
    entry.value = std::make_shared<const std::string>(std::move(value));
    entry.loaded = true;
    SetSettingValueString(View(row.name), text);
    return true;
}

bool OptionCache::SetValueFileLocation(FileLocationOptionId id, const FileLocation& location) {
    CheckId(id, cFileLocationOptionCount);
    auto& entry = States().files[id];
    std::lock_guard<std::mutex> locked(entry.lock);
    entry.isSet = true;
    entry.value = location;
    entry.loaded = true;
    SetSettingValueFileLocation(View(fileLocationOptionRows[id].name), location);
    return true;
}

UStringRef<UTF8> OptionCache::GetValueNumericName(NumericOptionId id) const {
    return NameAt(numericOptionRows, id);
}

UStringRef<UTF8> OptionCache::GetValueBooleanName(BooleanOptionId id) const {
    return NameAt(booleanOptionRows, id);
}

UStringRef<UTF8> OptionCache::GetValueStringName(StringOptionId id) const {
    return NameAt(stringOptionRows, id);
}

UStringRef<UTF8> OptionCache::GetValueFileLocationName(FileLocationOptionId id) const {
    return NameAt(fileLocationOptionRows, id);
}

std::uint32_t GetOptionValueNumeric(NumericOptionId id) {
    return OptionCache::The().GetValueNumeric(id);
}

bool GetOptionValueBoolean(BooleanOptionId id) {
    return OptionCache::The().GetValueBoolean(id);
}

bool SetOptionValueBoolean(BooleanOptionId id, bool value) {
    return OptionCache::The().SetValueBoolean(id, value);
}

UStringRef<UTF8> GetOptionValueString(StringOptionId id) {
    bool isSet = false;
    return OptionCache::The().GetValueString(id, isSet);
}

UStringRef<UTF8> GetOptionValueString(StringOptionId id, bool& isSet) {
    return OptionCache::The().GetValueString(id, isSet);
}

bool SetOptionValueString(StringOptionId id, const UStringRef<UTF8>& text) {
    return OptionCache::The().SetValueString(id, text);
}

const FileLocation& GetOptionValueFileLocation(FileLocationOptionId id) {
    bool isSet = false;
    return OptionCache::The().GetValueFileLocation(id, isSet);
}

const FileLocation& GetOptionValueFileLocation(FileLocationOptionId id, bool& isSet) {
    return OptionCache::The().GetValueFileLocation(id, isSet);
}

bool SetOptionValueFileLocation(FileLocationOptionId id, const FileLocation& location) {
    return OptionCache::The().SetValueFileLocation(id, location);
}

void SetOptionChanged(const UStringRef<UTF8>& name) {
    OptionCache::The().SetChanged(name);
}

UStringRef<UTF8> GetOptionValueNumericName(NumericOptionId id) {
    return OptionCache::The().GetValueNumericName(id);
}

UStringRef<UTF8> GetOptionValueBooleanName(BooleanOptionId id) {
    return OptionCache::The().GetValueBooleanName(id);
}

UStringRef<UTF8> GetOptionValueStringName(StringOptionId id) {
    return OptionCache::The().GetValueStringName(id);
}

bool IsValidOptionValue(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value, bool& known) {
    return OptionCache::The().IsValidValue(name, value, known);
}
