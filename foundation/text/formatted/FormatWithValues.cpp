// Rendering a format call whose values are counted at run time: bind over the key, then render the
// effective format, as FormatPlusArguments does for a fixed count.
#include "foundation/text/formatted/FormatWithValues.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/FormattedString.h"

#include <array>

AutoUString<UTF8> FormatWithValues(UStringRef<UTF8> pattern,
                                   std::span<const UStringRef<UTF8>> values,
                                   const FormatOverrideContext& context) {
    const UStringRef<UTF8> effective = context.Override(pattern, pattern);
    std::array<FormatParameterBinding, maximumFormatArguments> room{};
    MakeFormatParameterBindings(pattern, values, room);
    const std::span<const FormatParameterBinding> bindings(room.data(), values.size());
    return MakeUString(FormattedStringIterator(UFormatIterator(effective), bindings),
                       FormattedStringIterator(UFormatIterator::End(effective), bindings));
}

AutoUString<UTF8> FormattedWord(UStringRef<UTF8> word) {
    return MakeUString(UFormat(word, word));
}
