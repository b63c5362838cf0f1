// Reading and writing the agent's client settings (ZELClientSettingStore) as numbers, booleans,
// texts and file locations, with the corrections the option cache relies on: a stored number
// outside its range, or one followed by stray characters, is corrected and the correction is
// written back, so that the file shows the value in force.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

// `value` := the stored number of `name`. An absent setting, or one holding no digit at all,
// gives `defaultValue` and false, nothing written. Otherwise leading blanks are skipped and
// decimal digits read: as soon as the number exceeds `maximum` it becomes `maximum`; a NUL byte
// ends the text; any other byte (a blank after a digit, a sign, a letter) gives `defaultValue`;
// a result below `minimum` becomes `minimum`. A corrected value is written back as decimal text
// (value only, the date kept) and the result of that write returned; otherwise true.
bool GetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t& value,
                            std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue);
// The same within 0 to 1: 0 is false and 1 true; otherwise `value` := `defaultValue` and false.
bool GetSettingValueBoolean(const UStringRef<UTF8>& name, bool& value, bool defaultValue);
// True, with `found` set and the text in `value`, when the setting exists.
bool GetSettingValueString(const UStringRef<UTF8>& name, AutoUString<UTF8>& value, bool& found);

// Store through the client settings store, dated now; a secret setting's value goes protected
// to the password file. Each answers whether the store took it.
bool SetSettingValueString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& text);
bool SetSettingValueNumeric(const UStringRef<UTF8>& name, std::uint32_t value);
bool SetSettingValueBoolean(const UStringRef<UTF8>& name, bool value);
bool SetSettingValueFileLocation(const UStringRef<UTF8>& name, const FileLocation& location);
