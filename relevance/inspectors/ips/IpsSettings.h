// The text pieces of IPS settings: one setting split into section, name and value
// (ips_setting_pieces), list-valued settings (ips_string_collection), and the quote-aware
// splitting of catalog action lines (ips_splitting_settings_utils).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ips_setting_pieces {
public:
    static constexpr const char* inspectorTypeName = "ips setting pieces";

    ips_setting_pieces() = default;
    // A setting made by a catalog: "[section].name=value", or "name=value" without a section.
    ips_setting_pieces(ConstData section, ConstData name, ConstData value);

    // Refills every field from "{[section]}.{name}={value}" as the settings reader makes it. The
    // value is everything after the first "=" (so a value may itself hold "=").
    void LoadFromString(std::string_view text);
    void LoadFromString(const inspector_string& text);

    const std::string& FullSetting() const { return fullSetting; }
    const std::string& Section() const { return section; }
    const std::string& SectionKind() const { return sectionKind; }
    const std::string& SectionSuffix() const { return sectionSuffix; }
    const std::string& SettingName() const { return settingName; }
    const std::string& SettingMiddle() const { return settingMiddle; }
    const std::string& SettingValue() const { return settingValue; }

private:
    std::string fullSetting;
    std::string section;
    std::string sectionKind;
    std::string sectionSuffix;
    std::string settingName;
    std::string settingMiddle;
    std::string settingValue;
};

// An ordered list of texts, loaded from list-valued settings such as ['a', 'b'].
class ips_string_collection {
public:
    // Appends the elements of `text` (brackets, commas and single quotes stripped, empty elements
    // dropped); in unique mode an element already held is skipped. "[]" adds nothing and returns
    // 0; otherwise returns the number of elements now held.
    std::uint32_t LoadFromString(std::string_view text, bool unique);

    std::size_t size() const { return strings.size(); }
    bool empty() const { return strings.empty(); }
    const std::string& operator[](std::size_t i) const { return strings[i]; }
    std::vector<std::string>::const_iterator begin() const { return strings.begin(); }
    std::vector<std::string>::const_iterator end() const { return strings.end(); }

private:
    std::vector<std::string> strings;
};

// The offsets in `text` where a separator starts outside quotations. A quote character opens a
// quotation unless the byte before it is the escape byte; the same character closes it likewise.
std::vector<std::uint32_t> OpaqueQuotesPositionsOf(ConstData text, ConstData separator,
                                                   ConstData quoteChars, std::uint8_t escape);

// Name to the values it was given, in text order.
using ips_action_attributes = std::map<std::string, std::vector<ConstData>>;

struct ips_splitting_settings_utils {
    // The pieces of `text` between unquoted separators; with `stripQuotes`, a piece wrapped in one
    // quote character loses it.
    static std::vector<ConstData> SplitConstOpaqueQuotes(ConstData text, ConstData separator,
                                                         bool trim, bool keepEmpty,
                                                         ConstData quoteChars, std::uint8_t escape,
                                                         bool stripQuotes);
    // Splits "name=value" at its first unquoted "="; the value keeps later "=". False (name the
    // whole text, value empty) when there is none.
    static bool SplitEquals(ConstData text, ConstData& name, ConstData& value);
    // Splits an action line into its keyword (first piece) and name=value attributes, which are
    // added to `attributes`. A line of fewer than two pieces gives an empty keyword.
    static std::string SplitKeywordEqualsValues(ConstData text, ips_action_attributes& attributes,
                                                ConstData separator);
};
