// The lazy state and the dated writes of a setting.
#include "agent/settings/RegImpSetting.h"

#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timetext/TimeToText.h"

const char* const RegImpSetting::cValueString = "value";
const char* const RegImpSetting::cEffectiveDateString = "effective date";

CopiedUString<UTF8> EffectiveDateText(Instant date) {
    const auto text = TimeToText(date, TimeZone::Local());
    return CopiedUString<UTF8>(UStringRef<UTF8>(text.Bytes().Start(), text.Bytes().End()));
}

RegImpSetting::RegImpSetting(std::int32_t root, const UStringRef<UTF8>& path,
                             const UStringRef<UTF8>& name)
    : root_(root), keyPath_(path), name_(name), date_(Instant::First()) {
    keyPath_ += U8("\\");
    keyPath_ += name;
}

bool RegImpSetting::WriteKey(const char* key, const UStringRef<UTF8>& text) const {
    return SetRegString(root_, keyPath_, EncodingCast<UStringRef<UTF8>>(key), text);
}

const CopiedUString<UTF8>& RegImpSetting::Value() {
    if (valueState_ == cUnknown) {
        if (LoadValue()) {
            valueState_ = cYes;
        } else {
            valueState_ = cNo;
            value_ = UStringRef<UTF8>();
        }
    }
    return value_;
}

Instant RegImpSetting::Date() {
    if (dateState_ == cUnknown) {
        if (LoadDate()) {
            dateState_ = cYes;
        } else {
            dateState_ = cNo;
            date_ = Instant::First();
        }
    }
    return date_;
}

bool RegImpSetting::Exists() {
    if (existence_ == cUnknown) {
        existence_ = cYes;
        LoadUncachedValueAndDate();
        if (valueState_ == cNo && dateState_ == cNo) existence_ = cNo;
    }
    return existence_ == cYes;
}

bool RegImpSetting::Deleted() {
    if (deletion_ == cUnknown) {
        LoadUncachedValueAndDate();
        deletion_ = valueState_ == cNo && dateState_ == cYes ? cYes : cNo;
    }
    return deletion_ == cYes;
}

bool RegImpSetting::IsEarlierThanStoredDate(Instant date) {
    Date();
    return dateState_ == cYes && date < date_;
}

bool RegImpSetting::SetValue(const UStringRef<UTF8>& value, Instant date, bool* older) {
    if (IsEarlierThanStoredDate(date)) {
        if (older) *older = true;
        return false;
    }
    if (older) *older = false;
    if (!WriteKey(cValueString, value)) return false;
    const bool dated = WriteKey(cEffectiveDateString, EffectiveDateText(date));
    value_ = value;
    date_ = date;
    valueState_ = dateState_ = existence_ = cYes;
    deletion_ = cNo;
    return dated;
}

bool RegImpSetting::SetValueOnly(const UStringRef<UTF8>& value) {
    return WriteKey(cValueString, value);
}

bool RegImpSetting::SetDateOnly(Instant date) {
    return WriteKey(cEffectiveDateString, EffectiveDateText(date));
}

bool RegImpSetting::Delete(Instant date, bool* older) {
    if (IsEarlierThanStoredDate(date)) {
        if (older) *older = true;
        return true;
    }
    if (older) *older = false;
    if (!DeleteValueInternal()) return false;
    value_ = UStringRef<UTF8>();
    valueState_ = cNo;
    if (WriteKey(cEffectiveDateString, EffectiveDateText(date))) {
        date_ = date;
        existence_ = deletion_ = dateState_ = cYes;
        return true;
    }
    // Read the file again at the next access.
    date_ = Instant::First();
    existence_ = deletion_ = dateState_ = cUnknown;
    return false;
}
