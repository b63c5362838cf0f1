// Starting a formatter call: the override lookup that picks the effective format string.
#include "foundation/text/format/FormatPlusArguments.h"

#include "foundation/text/format/FormatOverrideContext.h"

FormatPlusArguments<0> UFormat(const UStringRef<UTF8>& key, const UStringRef<UTF8>& defaultText) {
    return UFormat(key, defaultText, GlobalFormatOverrideContext());
}

FormatPlusArguments<0> UFormat(const UStringRef<UTF8>& key, const UStringRef<UTF8>& defaultText,
                               const FormatOverrideContext& context) {
    return {key, context.Override(key, defaultText), {}};
}

FormatPlusArguments<0> UFixedFormat(const char* text) {
    const UStringRef<UTF8> format = EncodingCast<UStringRef<UTF8>>(text);
    return {format, format, {}};
}
