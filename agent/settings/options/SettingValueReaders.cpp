// The client settings as typed values, over ZELClientSettingStore, and their effective dates,
// over the section "Client" of the whole setting store.
#include "agent/settings/options/SettingValueReaders.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"

#include <string>

namespace {

UStringRef<UTF8> ClientSection() {
    return U8("Client");
}

bool IsDecimalDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

bool WriteBack(const UStringRef<UTF8>& name, std::uint32_t value) {
    return ZELClientSettingStore().SetStringValueOnly(name, StdToUTF8Ref(std::to_string(value)));
}

// The stored number read as the numeric getter describes: the number (64 bits, so a long run of
// digits stops at the first digit past `maximum` and never wraps), whether a digit was seen,
// whether the text is malformed, whether the number was cut to `maximum`.
struct ParsedNumber {
    std::uint64_t value = 0;
    bool sawDigit = false;
    bool malformed = false;
    bool cut = false;
};

ParsedNumber ParseStoredNumber(const std::string& text, std::uint32_t maximum) {
    ParsedNumber parsed;
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    for (; at < text.size() && text[at] != '\0'; ++at) {
        if (!IsDecimalDigit(text[at])) {
            parsed.malformed = true;
            return parsed;
        }
        parsed.sawDigit = true;
        parsed.value = parsed.value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (parsed.value > maximum) {
            parsed.value = maximum;
            parsed.cut = true;
            return parsed;
        }
    }
    return parsed;
}

} // namespace

bool GetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t& value,
                            std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue) {
    bool found = false;
    const std::string text = UTF8ToStd(ZELClientSettingStore().GetString(name, found));
    value = defaultValue;
    if (!found) return false;
    const ParsedNumber parsed = ParseStoredNumber(text, maximum);
    if (!parsed.sawDigit && !parsed.malformed) return true;
    std::uint64_t number = parsed.malformed ? defaultValue : parsed.value;
    bool rewrite = parsed.malformed || parsed.cut;
    if (number < minimum) {
        number = minimum;
        rewrite = true;
    }
    value = static_cast<std::uint32_t>(number);
    return rewrite ? WriteBack(name, value) : true;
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

bool GetSettingValueFileLocation(const UStringRef<UTF8>& name, FileLocation& location,
                                 const FileLocation& defaultLocation) {
    bool found = false;
    FileLocation stored = ZELClientSettingStore().GetFileLocation(name, found);
    location = found ? stored : defaultLocation;
    return found;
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

bool GetSettingDateString(const UStringRef<UTF8>& name, AutoUString<UTF8>& text, bool& found) {
    found = false;
    auto setting = UnixPlatform::ZELSettingStore().FindItem(ClientSection(), name);
    if (setting.AtEnd()) return false;
    found = true;
    const Instant date = setting->Date();
    if (date == Instant::First()) return false;
    try {
        text = MakeUString(NumeralText(TimeToText(date, TimeZone())));
    } catch (const DebuggableException&) {
        return false;
    }
    return true;
}

bool SetSettingDateString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& text) {
    const Instant date(TextToTime(text));
    if (UnixPlatform::ZELSettingStore().FindItem(ClientSection(), name).AtEnd()) return false;
    return UnixPlatform::ZELSettingStore().SetDateOnly(ClientSection(), name, date);
}
