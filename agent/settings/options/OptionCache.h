// OptionCache: the agent's vocabulary of named settings, in four typed tables by id (numbers
// with their ranges, booleans, texts with their allowed values, file locations), each entry with
// its setting name and default. A read by id fetches the value from the client settings store on
// first use and serves it from the entry afterwards, until the entry is marked for reload: all of
// them when the settings files were parsed anew (Update), one by name (SetChanged).
//
// Threads: the main thread builds the cache and runs Update, MarkForReload and SetChanged; any
// thread may read. Each entry is locked around its load and read. A text view (GetValueString)
// refers to the cached value, which the next load or store of that entry replaces: it serves the
// main thread; other threads take the reference-counted value (GetValueStringShared), which stays
// alive while they hold it.
//
// Password settings (a text entry with a password-file key) are unprotected on load: an empty
// stored value takes the component password file's value under the key, a plain value found in
// the agent's own settings file is stored again so that it goes protected to the password file.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>

using NumericOptionId = std::uint32_t;
using BooleanOptionId = std::uint32_t;
using StringOptionId = std::uint32_t;
using FileLocationOptionId = std::uint32_t;

// An id beyond its table.
class InvalidOptionId : public DebuggableException {};
// A table entry carries another id than its index.
class SettingTableError : public DebuggableException {};

class OptionCache {
public:
    // The process's cache, built (and its tables checked) on the first call, which start-up makes
    // on the main thread. Throws SettingTableError when a table is broken.
    static OptionCache& The();

    // Marks every entry for reload when the settings files were parsed since the last mark.
    void Update();
    // Marks every entry for reload; cached values stay until each is next read.
    void MarkForReload();
    // Marks the first entry named `name` (without regard to ASCII case) for reload.
    void SetChanged(const UStringRef<UTF8>& name);
    // Whether `value` may be stored for the setting `name`; `known` tells whether a table names
    // it (an unknown name is valid). Reads nothing and changes nothing.
    bool IsValidValue(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value,
                      bool& known) const;
    // Throws SettingTableError at the first entry whose id is not its index.
    static void ValidateSettingTable();

    std::uint32_t GetValueNumeric(NumericOptionId id);
    bool GetValueBoolean(BooleanOptionId id);
    UStringRef<UTF8> GetValueString(StringOptionId id, bool& isSet);
    std::shared_ptr<const std::string> GetValueStringShared(StringOptionId id, bool& isSet);
    const FileLocation& GetValueFileLocation(FileLocationOptionId id, bool& isSet);
    // Setters store through the client settings store and answer true whatever it answers, but
    // a text outside the entry's allowed values (a number outside its range) changes nothing and
    // answers false.
    bool SetValueNumeric(NumericOptionId id, std::uint32_t value);
    bool SetValueBoolean(BooleanOptionId id, bool value);
    bool SetValueString(StringOptionId id, const UStringRef<UTF8>& text);
    bool SetValueFileLocation(FileLocationOptionId id, const FileLocation& location);

    UStringRef<UTF8> GetValueNumericName(NumericOptionId id) const;
    UStringRef<UTF8> GetValueBooleanName(BooleanOptionId id) const;
    UStringRef<UTF8> GetValueStringName(StringOptionId id) const;
    UStringRef<UTF8> GetValueFileLocationName(FileLocationOptionId id) const;

private:
    OptionCache();

    // The parse time of the settings files at the last reload mark.
    Instant lastParseTime_;
};

// The cache's operations through OptionCache::The().
std::uint32_t GetOptionValueNumeric(NumericOptionId id);
bool GetOptionValueBoolean(BooleanOptionId id);
bool SetOptionValueBoolean(BooleanOptionId id, bool value);
UStringRef<UTF8> GetOptionValueString(StringOptionId id);
UStringRef<UTF8> GetOptionValueString(StringOptionId id, bool& isSet);
bool SetOptionValueString(StringOptionId id, const UStringRef<UTF8>& text);
const FileLocation& GetOptionValueFileLocation(FileLocationOptionId id);
const FileLocation& GetOptionValueFileLocation(FileLocationOptionId id, bool& isSet);
bool SetOptionValueFileLocation(FileLocationOptionId id, const FileLocation& location);
void SetOptionChanged(const UStringRef<UTF8>& name);
UStringRef<UTF8> GetOptionValueNumericName(NumericOptionId id);
UStringRef<UTF8> GetOptionValueBooleanName(BooleanOptionId id);
UStringRef<UTF8> GetOptionValueStringName(StringOptionId id);
bool IsValidOptionValue(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value, bool& known);
