// FormatWithValues: one call of the {name} formatter whose number of values is known only at run
// time. The time and interval renderers choose among patterns that take different numbers of
// values; this renders any of them the way UFormat, `+` and MakeUString render a fixed call.
#pragma once

#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/strings/AutoUString.h"

#include <initializer_list>
#include <span>

// Renders `pattern` (the key and default wording) as overridden in `context`, with `values`
// bound in order to the pattern's placeholders. At most eight values (DataOverflow beyond);
// throws the formatter's errors (FormatErrors.h) as MakeUString does.
AutoUString<UTF8> FormatWithValues(UStringRef<UTF8> pattern,
                                   std::span<const UStringRef<UTF8>> values,
                                   const FormatOverrideContext& context);

inline AutoUString<UTF8> FormatWithValues(UStringRef<UTF8> pattern,
                                          std::initializer_list<UStringRef<UTF8>> values,
                                          const FormatOverrideContext& context) {
    return FormatWithValues(
        pattern, std::span<const UStringRef<UTF8>>(values.begin(), values.size()), context);
}

// A fixed word or phrase without placeholders ("January", "???") as overridden in the global
// context.
AutoUString<UTF8> FormattedWord(UStringRef<UTF8> word);
