#include "agent/settings/utilities/SafeSubLocation.h"

#include <algorithm>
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

FileLocation MakeSafeSubLocation(const FileLocation& base, const UStringRef<UTF8>& path) {
    std::vector<std::string> components = BreakPath(path);
    ResolvePath(components);
    FileLocation result = base;
    for (const std::string& component : components)
        result = result.Child(EncodingCast<UStringRef<UTF8>>(component));
    return result;
}
