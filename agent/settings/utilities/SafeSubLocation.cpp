#include "agent/settings/utilities/SafeSubLocation.h"

#include "foundation/core/bytes/ConstData.h"

#include <algorithm>
#include <cstdint>
#include <utility>

std::vector<std::string> BreakPath(const UStringRef<UTF8>& path) {
    std::string text = EncodingCast<std::string>(path);
    text.resize(std::min(text.size(), text.find('\0')));
    std::vector<std::string> components(1);
    for (const char c : text) {
        if (c == '/' || c == '\\')
            components.emplace_back();
        else
            components.back() += c;
    }
    return components;
}

void ResolvePath(std::vector<std::string>& components) {
    std::vector<std::string> kept;
    for (std::string& component : components) {
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(component));
    }
    components = std::move(kept);
}

namespace {

// A path that is one name, kept whole by the rules above: not empty, neither "." nor "..", and
// without a separator or a NUL.
bool IsOneName(const UStringRef<UTF8>& path) {
    const ConstData bytes(path.begin(), path.end());
    if (bytes.IsEmpty() || bytes == ConstData(".") || bytes == ConstData("..")) return false;
    return std::none_of(bytes.begin(), bytes.end(),
                        [](std::uint8_t c) { return c == '/' || c == '\\' || c == '\0'; });
}

} // namespace

FileLocation MakeSafeSubLocation(const FileLocation& base, const UStringRef<UTF8>& path) {
    // The usual case, a request path's component, needs no breaking and resolving.
    if (IsOneName(path)) return base.Child(path);
    std::vector<std::string> components = BreakPath(path);
    ResolvePath(components);
    FileLocation result = base;
    for (const std::string& component : components)
        result = result.Child(EncodingCast<UStringRef<UTF8>>(component));
    return result;
}
