// Start-up of ICU: the process locale that picks ICU's default converter, then ICU itself.
#pragma once

#include "foundation/text/charset/ICUResult.h"

#include <string>

// Sets the process locale from the environment, makes sure LC_CTYPE names a real locale (see
// ChooseCTypeLocaleName) and starts ICU. Never throws: ICU's start failure is the result
// (function "u_init"), and what ICU had set up is released again.
ICUResult InitializeICU();

// The LC_CTYPE locale name InitializeICU settles on, given the current one: a name shorter than
// two characters or "POSIX" is replaced by the environment's LC_CTYPE, then by LANG, and finally
// by "en".
std::string ChooseCTypeLocaleName(std::string current);
