// The client settings as typed values, over ZELClientSettingStore.
#include "agent/settings/options/SettingValueReaders.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/SettingsText.h"

#include <algorithm>
#include <string>

namespace {

bool IsDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

bool WriteBack(const UStringRef<UTF8>& name, std::uint32_t value) {
    return ZELClientSettingStore().SetStringValueOnly(name, StdToUTF8Ref(std::to_string(value)));
}

} // namespace

bool GetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t& value,
                            std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue) {
    bool found = false;
    const std::string text = UTF8ToStd(ZELClientSettingStore().GetString(name, found));
    const std::string_view digits(text.data(), std::min(text.size(), text.find('\0')));
    if (!found || std::none_of(digits.begin(), digits.end(), IsDigit)) {
        value = defaultValue;
        return false;
    }
    std::size_t at = 0;
    while (at < digits.size() && IsBlank(digits[at]))
        ++at;
    std::uint64_t number = 0;
    bool corrected = false;
    for (; at < digits.size(); ++at) {
        if (!IsDigit(digits[at])) {
            number = defaultValue;
            corrected = true;
            break;
        }
        number = number * 10 + static_cast<std::uint64_t>(digits[at] - '0');
        if (number > maximum) {
            number = maximum;
            corrected = true;
            break;
        }
    }
    if (number < minimum) {
        number = minimum;
        corrected = true;
    }
    value = static_cast<std::uint32_t>(number);
    return corrected ? WriteBack(name, value) : true;
}

bool GetSettingValueBoolean(const UStringRef<UTF8>& name, bool& value, bool defaultValue) {
    std::uint32_t number = 0;
    if (!GetSettingValueNumeric(name, number, 0, 1, defaultValue ? 1 : 0)) {
        value = defaultValue;
        return false;
    }
    value = number == 1;
    return true;
}

bool GetSettingValueString(const UStringRef<UTF8>& name, AutoUString<UTF8>& value, bool& found) {
    AutoUString<UTF8> text = ZELClientSettingStore().GetString(name, found);
    if (!found) return false;
    value = std::move(text);
    return true;
}

bool SetSettingValueString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& text) {
    return ZELClientSettingStore().SetString(name, text);
}

bool SetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t value) {
    return SetSettingValueString(name, StdToUTF8Ref(std::to_string(value)));
}

bool SetSettingValueBoolean(const UStringRef<UTF8>& name, bool value) {
    return SetSettingValueNumeric(name, value ? 1 : 0);
}

bool SetSettingValueFileLocation(const UStringRef<UTF8>& name, const FileLocation& location) {
    return ZELClientSettingStore().SetFileLocation(name, location);
}
