// RegImpSetting: one dated setting, made on demand for a key path and a name. In the
// configuration files a setting is a section named by its key path (the store's base path, the
// section and the setting name, separated by backslashes) holding up to two values: "value" and
// "effective date" (the date as mail-header text in the local zone, whole seconds). Which of the
// two are present gives the state:
//
//   value  date     Exists  Deleted
//   yes    yes      true    false
//   yes    no       true    false
//   no     yes      true    true     (a deletion mark)
//   no     no       false   false
//
// The date decides between competing writes: a change dated earlier than the stored date is
// refused. Value and date are read on first use and cached for the life of the object.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class RegImpSetting {
public:
    static const char* const cValueString;         // "value"
    static const char* const cEffectiveDateString; // "effective date"

    RegImpSetting() = default;
    // The setting `name` under `path`; its key path is path, a backslash and the name.
    RegImpSetting(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name);
    RegImpSetting(const RegImpSetting&) = default;
    RegImpSetting& operator=(const RegImpSetting&) = default;
    virtual ~RegImpSetting() = default;

    // Takes the effective date away (the value stays).
    virtual bool ResetDate() = 0;
    // Takes value, date and the setting's own key away; true when all went.
    virtual bool Remove() = 0;

    // The value; empty when missing.
    const CopiedUString<UTF8>& Value();
    // The effective date; Instant::First() when missing or unreadable.
    Instant Date();
    bool Exists();
    bool Deleted();

    // Whether a change dated `date` is refused: the setting has a stored date and `date` is
    // earlier.
    bool IsEarlierThanStoredDate(Instant date);
    // Writes value and date unless `date` is earlier than the stored date; then nothing is
    // written, `*older` (when given) is set and the result is false. An equal date overwrites.
    bool SetValue(const UStringRef<UTF8>& value, Instant date, bool* older);
    // Write only the value or only the date; the caches are left alone.
    bool SetValueOnly(const UStringRef<UTF8>& value);
    bool SetDateOnly(Instant date);
    // Replaces the value with a deletion mark dated `date`, unless `date` is earlier than the
    // stored date: then nothing is written, `*older` is set and the result is true.
    bool Delete(Instant date, bool* older);

    std::int32_t RootKey() const { return root_; }
    const CopiedUString<UTF8>& KeyPath() const { return keyPath_; }
    const CopiedUString<UTF8>& Name() const { return name_; }

protected:
    virtual bool LoadValue() = 0;
    virtual bool LoadDate() = 0;
    virtual void LoadUncachedValueAndDate() = 0;
    virtual bool DeleteValueInternal() = 0;
    // Writes one value ("value" or "effective date") of the setting's section.
    bool WriteKey(const char* key, const UStringRef<UTF8>& text) const;

    // Load states.
    static constexpr std::int32_t cUnknown = 0;
    static constexpr std::int32_t cYes = 1; // exists, deleted, loaded
    static constexpr std::int32_t cNo = 2;  // absent, not deleted, missing

    std::int32_t root_ = 0;
    CopiedUString<UTF8> keyPath_;
    CopiedUString<UTF8> name_;
    std::int32_t existence_ = cUnknown;
    std::int32_t deletion_ = cUnknown;
    std::int32_t valueState_ = cUnknown;
    CopiedUString<UTF8> value_;
    std::int32_t dateState_ = cUnknown;
    Instant date_;
};

// The text in which an effective date is stored.
CopiedUString<UTF8> EffectiveDateText(Instant date);
