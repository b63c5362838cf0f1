// Fuzz target: arbitrary bytes taken as the UTF-8 text of a string. Escaping never fails and
// leaves no "<", ">" or double quote behind; unescaping decodes or fails with
// InvalidTextEncoding only; and unescaping the escaped text gives the text back whenever the
// text holds no "&#" (which escaping keeps as the start of a numeric reference).
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/html/HTMLEscaping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string_view View(const inspector_string& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const inspector_string text = UTF8ToInspectorString(UStringRef<UTF8>(data, data + size));
    try {
        HTMLUnescaped(text);
    } catch (const InvalidTextEncoding&) {
    }

    const inspector_string escaped = EscapedHTML(text);
    const std::string_view markup = View(escaped);
    Check(markup.find_first_of("<>\"") == std::string_view::npos);
    Check(markup.size() >= View(text).size());
    if (View(text).find("&#") != std::string_view::npos) return 0;
    Check(View(HTMLUnescaped(escaped)) == View(text));
    return 0;
}
