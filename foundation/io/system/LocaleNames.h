// English names of two-letter country codes (ISO 3166-1 alpha-2) and language codes (ISO 639),
// for the locale inspectors. Only the first two bytes of the argument count.
#pragma once

#include "foundation/core/textview/UStringRef.h"

// The country's English name for a code in either case ("de" and "DE" give "Germany"). An unknown
// pair of letters gives the argument unchanged; an argument whose first two bytes are not both
// ASCII letters gives the empty view without data, as does the empty text.
UStringRef<UTF8> GetCountryName(const UStringRef<UTF8>& code);
// The same for language codes ("EN" gives "English").
UStringRef<UTF8> GetLanguageName(const UStringRef<UTF8>& code);
