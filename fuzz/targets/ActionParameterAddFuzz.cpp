// Fuzz target: arbitrary bytes as a parameter definition, added with and without percent
// decoding: a result code, a table changed only when the definition was added, and an added
// parameter found again under its name.
#include "agent/actions/script/ActionParameterTable.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Copy(UStringRef<UTF8> text, std::string& out, const char*) {
    out.assign(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    return true;
}

bool CopyBack(std::string_view text, std::string& out, const char*) {
    out.assign(text);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ActionParameterTable::SetTranscodeFunctions(&Copy, &Copy, &CopyBack);
    for (bool decode : {false, true}) {
        ActionParameterTable table;
        const ActionParameterTable::APAddError result = table.Add(text, decode);
        Fuzz::Require(result <= ActionParameterTable::transcodeFailure);
        Fuzz::Require(table.Count() == (result == ActionParameterTable::added ? 1u : 0u));
        if (result != ActionParameterTable::added) continue;
        const ActionParameterTable::ActionParameterItem& item = table.Item(0);
        Fuzz::Require(!item.name.empty() && item.value.size() <= size);
        std::string_view value;
        bool secure = false;
        Fuzz::Require(table.Find(item.name, value, secure) && value == item.value &&
                      secure == item.secure);
        // The same definition again names a parameter that exists.
        Fuzz::Require(table.Add(text, decode) == ActionParameterTable::nameExists);
    }
    return 0;
}
