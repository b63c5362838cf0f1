// Walking the dated settings through the enumeration of the configuration files' sections.
#include "agent/settings/UnixSettingIterator.h"

#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"

#include <algorithm>

UnixSettingIterator::UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base)
    : UnixSettingIterator(root, base, UStringRef<UTF8>()) {}

UnixSettingIterator::UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base,
                                         const UStringRef<UTF8>& section)
    : root_(root), base_(base), section_(section) {
    ++*this;
}

UnixSettingIterator::UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base,
                                         const UStringRef<UTF8>& section,
                                         const UStringRef<UTF8>& name)
    : root_(root), base_(base), section_(section), singleItem_(true) {
    CopiedUString<UTF8> path(base);
    path += U8("\\");
    path += section;
    current_ = UnixSetting(root, path, name);
    atEnd_ = !current_.Exists();
}

UnixSettingIterator& UnixSettingIterator::operator++() {
    if (singleItem_) {
        atEnd_ = true;
        return *this;
    }
    std::string prefix = UTF8ToStd(base_);
    if (!section_.IsEmpty()) prefix += "\\" + UTF8ToStd(section_);
    AutoUString<UTF8> found;
    while (GetRegNextSectionName(position_, found)) {
        const std::string path = UTF8ToStd(found);
        // Letter case counts here: the paths are compared as bytes.
        if (!path.starts_with(prefix) || path.size() <= prefix.size() ||
            path[prefix.size()] != '\\')
            continue;
        const std::string rest = path.substr(prefix.size() + 1);
        const auto slashes = std::count(rest.begin(), rest.end(), '\\');
        if (slashes != (section_.IsEmpty() ? 1 : 0)) continue;
        const auto split = section_.IsEmpty() ? prefix.size() + 1 + rest.find('\\') : prefix.size();
        current_ = UnixSetting(root_, StdToUTF8Ref(std::string_view(path).substr(0, split)),
                               StdToUTF8Ref(std::string_view(path).substr(split + 1)));
        // A section whose values were all deleted stays in memory until the file is read again.
        if (current_.Exists()) return *this;
    }
    atEnd_ = true;
    return *this;
}
