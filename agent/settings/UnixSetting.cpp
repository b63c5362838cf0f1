// Loading and deleting a dated setting in the configuration files.
#include "agent/settings/UnixSetting.h"

#include "foundation/text/timeparse/TextToTime.h"

#include <algorithm>

namespace {

UStringRef<UTF8> Text(const char* literal) {
    return EncodingCast<UStringRef<UTF8>>(literal);
}

} // namespace

bool UnixSetting::LoadValue() {
    AutoUString<UTF8> text;
    if (!GetRegString(root_, keyPath_, Text(cValueString), text, &inClientConfigFile_))
        return false;
    value_ = text.Ref();
    return true;
}

bool UnixSetting::LoadDate() {
    AutoUString<UTF8> text;
    if (!GetRegString(root_, keyPath_, Text(cEffectiveDateString), text) || text.IsEmpty())
        return false;
    try {
        date_ = Instant(TextToTime(text));
        return true;
    } catch (...) {
        return false;
    }
}

void UnixSetting::LoadUncachedValueAndDate() {
    Value();
    Date();
}

bool UnixSetting::DeleteKey(const RegStringBulkDeleter* bulk, const UStringRef<UTF8>& path,
                            const UStringRef<UTF8>& name) const {
    return bulk ? bulk->DeleteRegStringBulk(root_, path, name) : DeleteRegString(root_, path, name);
}

bool UnixSetting::ResetDate() {
    return DeleteKey(nullptr, keyPath_, Text(cEffectiveDateString));
}

bool UnixSetting::ResetDate(const RegStringBulkDeleter& bulk) {
    return DeleteKey(&bulk, keyPath_, Text(cEffectiveDateString));
}

bool UnixSetting::DeleteValueInternal() {
    return DeleteKey(nullptr, keyPath_, Text(cValueString));
}

bool UnixSetting::DeleteValueInternal(const RegStringBulkDeleter& bulk) {
    return DeleteKey(&bulk, keyPath_, Text(cValueString));
}

bool UnixSetting::RemoveAll(const RegStringBulkDeleter* bulk) {
    // The key path is the parent path, a backslash and the name: the setting may also be a plain
    // value `name` of its parent's section.
    const auto* begin = keyPath_.begin();
    const auto* end = keyPath_.end();
    const auto slash = std::find(std::reverse_iterator(end), std::reverse_iterator(begin), '\\');
    const auto* split = slash.base() == begin ? begin : slash.base() - 1;
    const UStringRef<UTF8> parent(begin, split);
    const UStringRef<UTF8> name(split == begin ? begin : split + 1, end);
    const bool dateGone = DeleteKey(bulk, keyPath_, Text(cEffectiveDateString));
    const bool valueGone = DeleteKey(bulk, keyPath_, Text(cValueString));
    const bool keyGone = DeleteKey(bulk, parent, name);
    if (!(dateGone && valueGone && keyGone)) return false;
    existence_ = cNo;
    return true;
}

bool UnixSetting::Remove() {
    return RemoveAll(nullptr);
}

bool UnixSetting::Remove(const RegStringBulkDeleter& bulk) {
    return RemoveAll(&bulk);
}

bool UnixSetting::IsInClientConfigFile() {
    Value();
    return inClientConfigFile_;
}
