// Helpers shared by the file error tests: texts as standard strings, and an override set linked
// into the global format context for the lifetime of an object.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>
#include <utility>

inline UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

inline std::string Text(const AutoUString<UTF8>& text) {
    return Text(text.Ref());
}

// Rewords format strings in the global context while it lives. `lines` holds override lines
// ("key<TAB>replacement", separated by line feeds).
class ScopedOverride {
public:
    explicit ScopedOverride(std::string lines)
        : text_(std::move(lines)), set_(U(text_), U8("test")),
          scope_(set_, GlobalFormatOverrideContext()) {}

private:
    std::string text_;
    FormatOverrideSet set_;
    FormatOverrideScope scope_;
};
