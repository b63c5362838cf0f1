// Helpers shared by the tests of formatted numbers, times and intervals: views of test strings
// and an override set linked into the global context for the lifetime of a test.
#pragma once

#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"

#include <string>
#include <utility>

namespace FormattedTest {

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

// Links an override set, parsed from tab-separated lines, into the global context.
class GlobalOverrides {
public:
    explicit GlobalOverrides(std::string lines)
        : text_(std::move(lines)), set_(View(text_), U8("test")),
          scope_(set_, GlobalFormatOverrideContext()) {}

private:
    std::string text_;
    FormatOverrideSet set_;
    FormatOverrideScope scope_;
};

} // namespace FormattedTest
