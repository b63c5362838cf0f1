// ConfigDictionary: the parsed content of one INI configuration or password file, an ordered
// list of entries. An entry has a key and a value or no value. A key without a colon is a
// section; "section:name" is a named value of that section. Keys keep the letter case in which
// they were first set but are matched without regard to ASCII case (A-Z equal a-z, other bytes
// exactly). Entries keep the order in which they were first set and are never removed: setting
// an entry to no value is how a value is deleted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ConfigDictionary {
public:
    struct Entry {
        std::string key;
        std::optional<std::string> value;
    };

    ConfigDictionary();

    // The index of the entry `key`, or -1.
    long Find(std::string_view key) const;
    // The value of `key`; null when the entry is missing or has no value.
    const std::string* Get(std::string_view key) const;
    // Replaces the value of an existing entry in place, or appends a new entry.
    void Set(std::string_view key, std::optional<std::string_view> value);

    // Takes the value from every entry whose key begins with `section` and a colon (any case).
    void ClearValuesUnder(std::string_view section);

    // The index of the first section entry after `index` (-1 starts at the first), or -1.
    long NextSection(long index) const;
    std::size_t Size() const { return entries_.size(); }
    std::size_t SectionCount() const;
    const Entry& At(std::size_t index) const { return entries_[index]; }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    // ASCII-lower-cased key to index in entries_.
    std::unordered_map<std::string, std::size_t> index_;
};

// Whether `key` names a section (holds no colon).
bool IsSectionKey(std::string_view key);
// `text` with A-Z turned into a-z.
std::string AsciiLowered(std::string_view text);
