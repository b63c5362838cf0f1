// Local 8-bit text to UTF-8 through the platform's conversion of the current locale.
#include "agent/control/log/LocalText.h"

#include "foundation/io/filelocation/PathBytes.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <exception>

std::optional<std::string> LocalTextToUTF8(std::string_view text) {
    try {
        const auto converted = Transcode<UTF8, Local8Bit>(
            UStringRef<Local8Bit>(text.data(), text.data() + text.size()));
        const auto ref = converted.Ref();
        // A UTF-8 locale hands its text over unchecked: malformed bytes are refused here.
        if (!IsWellFormedUTF8(UStringRef<Binary8Bit>(ref.begin(), ref.end()))) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(ref.begin()), ref.SizeInUnits());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
