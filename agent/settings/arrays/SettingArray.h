// Settings of one section as arrays: the names of the settings present in a section
// (ReadSettingArray, SettingArray), and the client settings whose names begin with a prefix as
// name-suffix and value pairs (FillSettingArray). Also the records of the JSON settings file that
// the one-shot settings command applies (ClientSettingDataEntries).
#pragma once

#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <optional>
#include <vector>

// The names of a section's settings; they never move once added.
using SettingNames = ExtensibleArray<CopiedUString<UTF8>, 16>;

// An index at or beyond the array's count.
class BadIndex : public DebuggableException {};

// Appends to `out` the names of the settings of `section` of the agent settings store that
// exist and are not deleted, in the store's order; nothing for an empty section name. Errors of
// the store pass on, the names appended so far staying.
void ReadSettingArray(const UStringRef<UTF8>& section, SettingNames& out);

// The names of one section's settings, read once at construction.
class SettingArray {
public:
    explicit SettingArray(const UStringRef<UTF8>& section) { ReadSettingArray(section, names_); }

    std::size_t GetCount() const { return names_.Count(); }
    // Throws BadIndex when `index` is not below the count.
    UStringRef<UTF8> Get(std::size_t index) const;
    // Whether a name equals `name` byte for byte (letter case counts).
    bool Find(const UStringRef<UTF8>& name) const;

private:
    SettingNames names_;
};

struct SettingItem {
    // The setting's name without the prefix, in the setting's own letter case.
    CopiedUString<UTF8> name;
    CopiedUString<UTF8> value;
};

// Appends the client settings that exist, are not deleted and whose names begin with `prefix`
// (without regard to ASCII case); nothing for an empty prefix.
void FillSettingArray(const UStringRef<UTF8>& prefix, std::vector<SettingItem>& out);

// One setting of the JSON settings file: a name, and a value or none (null clears the setting).
struct ClientSettingDataEntry {
    CopiedUString<UTF8> key;
    NullOr<CopiedUString<UTF8>> value;

    std::optional<UStringRef<UTF8>> Value() const;
};

struct ClientSettingDataEntries {
    std::vector<ClientSettingDataEntry> globalSettings;
    std::vector<ClientSettingDataEntry> clientSettings;
};

// Loads "global_settings" then "client_settings" (both required arrays); an entry needs "key"
// (a string) and "value" (a string or null); other members are ignored. A missing member throws
// NoSuchJSONValue, one of another type JSONTypeMismatch; `entries` is then left as it was.
void JSONSerialize(const SharingPtr<JSONValue>& node, ClientSettingDataEntries& entries);
void JSONSerialize(const SharingPtr<JSONValue>& node, ClientSettingDataEntry& entry);
// Parses the file and loads both arrays; the JSON library's errors pass on, nothing loaded.
void ParseJSONFile(const FileLocation& file, ClientSettingDataEntries& entries);
