// The failures of the {name} formatter and of format override sets. None carries data: what()
// gives the class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A `{` with no `}` after it, in a key or in an effective format string.
class BadFormatStringError : public DebuggableException {};

// An empty placeholder name, or (in a key) a byte after the first that is not a letter, a digit
// or `_`.
class ImproperFormatVariableName : public DebuggableException {};

// A reserved name that is not predefined, or a name that the effective format uses but the key
// did not bind.
class UndefinedFormatVariable : public DebuggableException {};

// The key has more argument placeholders than values were given.
class TooManyFormatArguments : public DebuggableException {};

// Values are left over after the key's last argument placeholder.
class TooFewFormatArguments : public DebuggableException {};

// FormatOverrideSet::GetOverride was asked for a key that the set does not override.
class FormatOverrideNotFound : public DebuggableException {};
