// MakeErrorString: the text of an operating-system error number, shared by the file, thread,
// socket and process errors: the system's description followed by the number in parentheses, for
// example "No such file or directory (2)". The pattern "{text} ({e})" goes through the formatter,
// so an override set can reword it.
#pragma once

#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

// The description comes from the C library in the language of the process locale; a number that
// the library does not know gets its "Unknown error" text. Fails only for lack of memory or
// through a broken override of the pattern (the formatter's errors).
AutoUString<UTF8> MakeErrorString(std::uint32_t code);
// The description alone, as MakeErrorString takes it.
AutoUString<UTF8> SystemErrorDescription(int code);
