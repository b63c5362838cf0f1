// MakeErrorString: the C library's description of an error number, made UTF-8, and the number.
#include "foundation/io/fileerrors/MakeErrorString.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/ObjectFormatter.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <cstring>

namespace {

// strerror_r comes in two forms: the XSI one returns 0 and fills the buffer, the GNU one returns
// the text, which may or may not be in the buffer. Overloading on the result type picks the
// matching reading whichever the C library declares.
[[maybe_unused]] const char* DescriptionFrom(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* DescriptionFrom(const char* result, const char*) {
    return result;
}

} // namespace

AutoUString<UTF8> SystemErrorDescription(int code) {
    char buffer[256] = {};
    const char* text = DescriptionFrom(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') return MakeUString(U8("Unknown error"));
    return UnixPlatform::ToUTF8(EncodingCast<UStringRef<Local8Bit>>(text));
}

AutoUString<UTF8> MakeErrorString(std::uint32_t code) {
    // Error numbers are ints; the conversion back is modular, so every number round-trips.
    const AutoUString<UTF8> description = SystemErrorDescription(static_cast<int>(code));
    const AutoUString<UTF8> number = Formatted(code);
    const UStringRef<UTF8> pattern = U8("{text} ({e})");
    return MakeUString(UFormat(pattern, pattern) + description.Ref() + number.Ref());
}
