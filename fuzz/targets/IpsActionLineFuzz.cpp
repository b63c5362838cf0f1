// Fuzz target: arbitrary bytes taken as a catalog action line and split with
// SplitKeywordEqualsValues on a blank, as a list-valued setting and as a setting text. Checks
// that every attribute value lies inside the line, that a line without keyword gives no
// attributes, that a list never holds an empty element, and that a setting keeps its text.
#include "relevance/inspectors/ips/IpsSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const ConstData text{std::string_view(line)};
    ips_action_attributes attributes;
    const std::string keyword =
        ips_splitting_settings_utils::SplitKeywordEqualsValues(text, attributes, ConstData(" "));
    Check(keyword.size() <= line.size());
    if (keyword.empty()) Check(attributes.empty());
    for (const auto& [name, values] : attributes)
        for (const ConstData value : values) {
            if (value.IsEmpty()) continue;
            Check(value.Start() >= text.Start() &&
                  value.Start() + value.Size() <= text.Start() + text.Size());
        }
    ips_string_collection strings;
    strings.LoadFromString(line, true);
    for (const std::string& element : strings)
        Check(!element.empty());
    ips_setting_pieces pieces;
    pieces.LoadFromString(std::string_view(line));
    Check(pieces.FullSetting() == line);
    return 0;
}
