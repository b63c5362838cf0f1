// The typed adapter of one section of the dated settings store.
#include "agent/settings/ZELSubsectionSettings.h"

#include "agent/settings/configfiles/SettingsText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

namespace {

template <class T>
bool ReadDecimal(const AutoUString<UTF8>& text, T& value) {
    return TryReadAsciiDecimalNumeral(ConstData(text.begin(), text.end()), value) ==
           ReadNumeralResult::Success;
}

} // namespace

template <class Store>
AutoUString<UTF8> ZELSubsectionSettings<Store>::GetString(const UStringRef<UTF8>& name, bool& found,
                                                          std::uint32_t* platformFlags) {
    auto item = store_.FindItem(section_, name);
    found = !item.AtEnd() && !item->Deleted();
    if (!found) return AutoUString<UTF8>();
    if (platformFlags) *platformFlags = item.Get().PlatformFlags();
    return MakeUString(item->Value().Ref());
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetString(const UStringRef<UTF8>& name,
                                             const UStringRef<UTF8>& value) {
    return store_.Set(section_, name, value, Instant::Now(), nullptr);
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetStringValueOnly(const UStringRef<UTF8>& name,
                                                      const UStringRef<UTF8>& value) {
    return store_.SetValueOnly(section_, name, value);
}

template <class Store>
std::uint32_t ZELSubsectionSettings<Store>::GetUInt32(const UStringRef<UTF8>& name, bool& found) {
    std::uint32_t value = 0;
    const AutoUString<UTF8> text = GetString(name, found);
    found = found && ReadDecimal(text, value);
    return found ? value : 0;
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetUInt32(const UStringRef<UTF8>& name, std::uint32_t value) {
    return SetString(name, NumeralText(MakeAsciiDecimalNumeral(value, 1)));
}

template <class Store>
std::uint64_t ZELSubsectionSettings<Store>::GetUInt64(const UStringRef<UTF8>& name, bool& found,
                                                      int) {
    std::uint64_t value = 0;
    const AutoUString<UTF8> text = GetString(name, found);
    found = found && ReadDecimal(text, value);
    return found ? value : 0;
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetUInt64(const UStringRef<UTF8>& name, std::uint64_t value) {
    return SetString(name, NumeralText(MakeAsciiDecimalNumeral64(value, 1)));
}

template <class Store>
std::int64_t ZELSubsectionSettings<Store>::GetInt64(const UStringRef<UTF8>& name, bool& found,
                                                    int readFlags) {
    const AutoUString<UTF8> text = GetString(name, found);
    if (!found) return 0;
    std::int64_t value = 0;
    if (ReadDecimal(text, value)) return value;
    std::uint64_t pattern = 0;
    found = (readFlags & cAcceptUnsignedBits) && ReadDecimal(text, pattern);
    return found ? static_cast<std::int64_t>(pattern) : 0;
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetInt64(const UStringRef<UTF8>& name, std::int64_t value) {
    return SetUInt64(name, static_cast<std::uint64_t>(value));
}

template <class Store>
bool ZELSubsectionSettings<Store>::GetBool(const UStringRef<UTF8>& name, bool& found) {
    const std::uint32_t value = GetUInt32(name, found);
    found = found && value <= 1;
    return found && value == 1;
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetBool(const UStringRef<UTF8>& name, bool value) {
    return SetUInt32(name, value ? 1 : 0);
}

template <class Store>
FileLocation ZELSubsectionSettings<Store>::GetFileLocation(const UStringRef<UTF8>& name,
                                                           bool& found) {
    AutoUString<UTF8> text = GetString(name, found);
    return found ? FileLocation(text) : FileLocation();
}

template <class Store>
bool ZELSubsectionSettings<Store>::SetFileLocation(const UStringRef<UTF8>& name,
                                                   const FileLocation& location) {
    return store_.Set(section_, name, location.PathRef(), Instant::Now(), nullptr);
}

template <class Store>
bool ZELSubsectionSettings<Store>::Flush(const UStringRef<UTF8>& name) {
    return store_.Flush(section_, name);
}

template <class Store>
bool ZELSubsectionSettings<Store>::Flush() {
    return store_.Flush(section_);
}

template <class Store>
bool ZELSubsectionSettings<Store>::ResetDates() {
    return store_.ResetDates(section_);
}

template class ZELSubsectionSettings<SettingStore<UnixSettingIterator>>;
