// Reading and writing the agent's client settings (ZELClientSettingStore) as numbers, booleans,
// texts, file locations and effective dates, with the corrections the option cache relies on: a
// stored number outside its range, or one followed by stray characters, is corrected and the
// correction is written back (value only, the effective date kept), so that the file shows the
// value in force.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

// `value` := the stored number of `name`. An absent setting gives `defaultValue` and false,
// nothing written; an empty text or one of spaces only gives `defaultValue` and true, nothing
// written. Otherwise spaces (0x20) before the first digit are skipped and decimal digits read up
// to a NUL byte or the end: as soon as the number exceeds `maximum` it becomes `maximum`; any
// other byte (a tab, a space after a digit, a sign, a letter) gives `defaultValue`; a result
// below `minimum` becomes `minimum`. A corrected value is written back as decimal text and the
// result of that write returned; otherwise true.
bool GetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t& value,
                            std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue);
// The same within 0 to 1, defaulting to 1 or 0 after `defaultValue`: 0 is false and 1 true
// (a larger number is rewritten "1", a word the default's digit); when the numeric read answers
// false, `value` := `defaultValue` and false.
bool GetSettingValueBoolean(const UStringRef<UTF8>& name, bool& value, bool defaultValue);
// True, with `found` set and the text in `value`, when the setting exists; `value` is left
// alone otherwise.
bool GetSettingValueString(const UStringRef<UTF8>& name, AutoUString<UTF8>& value, bool& found);
// `location` := the stored location, or `defaultLocation` when there is none; answers found.
bool GetSettingValueFileLocation(const UStringRef<UTF8>& name, FileLocation& location,
                                 const FileLocation& defaultLocation);

// Store through the client settings store, dated now; a secret setting's value goes protected
// to the password file. Each answers whether the store took it.
bool SetSettingValueString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& text);
bool SetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t value);
bool SetSettingValueBoolean(const UStringRef<UTF8>& name, bool value);
bool SetSettingValueFileLocation(const UStringRef<UTF8>& name, const FileLocation& location);

// The effective date of the client setting `name` as mail-header text in UTC
// ("Fri, 03 Jan 2003 15:20:30 +0000"). `found` tells whether the setting exists; the answer is
// true only when it has a date, and `text` is left alone otherwise.
bool GetSettingDateString(const UStringRef<UTF8>& name, AutoUString<UTF8>& text, bool& found);
// Sets only the effective date of the existing client setting `name` from a mail-header date
// text with its zone. A missing setting answers false and nothing is created. Throws the time
// reader's error for a text it does not take.
bool SetSettingDateString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& text);
