// The ordered, case-preserving dictionary of a configuration file.
#include "agent/settings/configfiles/ConfigDictionary.h"

#include <algorithm>

std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool IsSectionKey(std::string_view key) {
    return key.find(':') == std::string_view::npos;
}

ConfigDictionary::ConfigDictionary() {
    entries_.reserve(128);
}

long ConfigDictionary::Find(std::string_view key) const {
    const auto found = index_.find(AsciiLowered(key));
    return found == index_.end() ? -1 : static_cast<long>(found->second);
}

const std::string* ConfigDictionary::Get(std::string_view key) const {
    const long index = Find(key);
    if (index < 0) return nullptr;
    const auto& value = entries_[static_cast<std::size_t>(index)].value;
    return value ? &*value : nullptr;
}

void ConfigDictionary::Set(std::string_view key, std::optional<std::string_view> value) {
    std::optional<std::string> copy;
    if (value) copy.emplace(*value);
    const auto [slot, added] = index_.try_emplace(AsciiLowered(key), entries_.size());
    if (!added) {
        entries_[slot->second].value = std::move(copy);
        return;
    }
    try {
        entries_.push_back(Entry{std::string(key), std::move(copy)});
    } catch (...) {
        index_.erase(slot);
        throw;
    }
}

void ConfigDictionary::ClearValuesUnder(std::string_view section) {
    const std::string prefix = AsciiLowered(section) + ":";
    for (auto& entry : entries_)
        if (AsciiLowered(std::string_view(entry.key).substr(0, prefix.size())) == prefix)
            entry.value.reset();
}

long ConfigDictionary::NextSection(long index) const {
    for (std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index) + 1; i < entries_.size();
         ++i)
        if (IsSectionKey(entries_[i].key)) return static_cast<long>(i);
    return -1;
}

std::size_t ConfigDictionary::SectionCount() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& e) { return IsSectionKey(e.key); }));
}
