// ConfigFlag: the tracked-programs list.
#include "agent/main/ConfigFlag.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string_view View(const UStringRef<UTF8>& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

} // namespace

bool ConfigFlag::Set(const UStringRef<UTF8>& list) {
    if (View(list) == View(list_.Ref())) return false;
    list_ = list;
    return true;
}

bool ConfigFlag::IsFlagged(const UStringRef<UTF8>& name) const {
    const std::string_view list = View(list_.Ref());
    if (list.empty() || (list[0] != '+' && list[0] != '-')) return false;
    std::string_view base = View(name);
    if (const auto dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    const std::string needle = ":" + std::string(base) + ":";
    const bool listed = list.find(needle) != std::string_view::npos;
    return listed == (list[0] == '+');
}
