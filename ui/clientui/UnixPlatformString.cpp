// UnixPlatform::MakePlatformString: the conversion with its fallback text.
#include "ui/clientui/UnixPlatformString.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/transcoding/LocalString.h"

namespace UnixPlatform {

std::string MakePlatformString(const UStringRef<UTF8>& text) {
    try {
        return Convert<std::string>(text);
    } catch (...) {
        // Handled below: the fallback text is made outside the handler.
    }
    const UStringRef<UTF8> invalid = U8("<Invalid String>");
    try {
        return Convert<std::string>(MakeUString(UFormat(invalid, invalid)));
    } catch (...) {
        // A translation that cannot be shown either: the built-in text is plain ASCII.
        return "<Invalid String>";
    }
}

} // namespace UnixPlatform
