// Standard character-set names: the names the system shows and compares, derived from ICU's
// converter names and alias tables, with fixed rules for the windows-874 and windows-949 families
// (ICU has no IANA alias for several of their names).
#pragma once

#include "foundation/text/strings/AutoUString.h"

#include <list>
#include <string>

// ICU's alias of the name under the "IANA" standard; "windows-874-2000" for any name of the
// windows-874 family that ICU has no IANA alias for; otherwise "".
std::string IANANameOrEmptyString(const std::string& converterName);

// "windows-949-2000" for any name of the windows-949 family; otherwise the IANA name when there
// is one; otherwise the name unchanged. "utf8" gives "UTF-8".
std::string StandardizedCharacterSetName(const std::string& name);
// The same for a UTF-8 name; a name that is not US-ASCII comes back unchanged.
AutoUString<UTF8> StandardizedCharacterSetName(const UStringRef<UTF8>& name);

// The standard name of ICU's default converter for the process locale.
std::string GetDefaultCharacterSetName();

// True when both names are empty, or when both name the same character set: by ICU's loose
// comparison of their standard names when both are US-ASCII, by ASCII case-insensitive equality
// otherwise.
bool EquivalentCharacterSets(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b);

// Replaces `out` with the sorted, distinct IANA names of all converters ICU offers. A converter
// that cannot be opened ends the call with its ICUResult.
void GetIANACharacterSets(std::list<std::string>& out);
