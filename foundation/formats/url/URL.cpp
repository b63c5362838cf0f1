// The URL value: construction, the name test, equality and order; and the URL views of paths.
#include "foundation/formats/url/URL.h"

#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>

namespace {

UStringRef<UTF8> CheckedText(ConstData bytes) {
    if (!IsUSAscii(bytes)) throw URLNonAscii();
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

} // namespace

URL::URL(ConstData bytes) : text_(CheckedText(bytes)) {}

URL& URL::operator=(ConstData bytes) {
    // The check runs before the assignment, so when it throws the URL keeps its old text.
    text_ = CheckedText(bytes);
    return *this;
}

URL& URL::operator=(const UStringRef<UTF8>& text) {
    text_ = text;
    return *this;
}

bool URL::EndsWith(const UStringRef<UTF8>& name) const {
    const std::uint8_t* afterSlash = text_.begin();
    for (const std::uint8_t* p = text_.begin(); p != text_.end(); ++p)
        if (*p == '/') afterSlash = p + 1;
    // The slash is searched in the encoded text and decoding follows, so an escaped slash does not
    // split: "a/b%2fc" ends with "b/c", not "c".
    return PercentDecodeUTF8(UStringRef<UTF8>(afterSlash, text_.end())).Ref() == name;
}

bool operator==(const URL& a, const URL& b) {
    // Comparing the texts first spares parsing both URLs when they are identical.
    return a.UText() == b.UText() || URLInfo(a) == URLInfo(b);
}

bool operator<(const URL& a, const URL& b) {
    // Equality is tested first so that URLs with different texts but equal parts are not ordered
    // either way.
    return !(a == b) && a.UText() < b.UText();
}

URL URLPath::URL() const {
    // Inside this member, plain `URL` names the member function, so the type needs the `::`.
    return ::URL(UText());
}

URL CopiedURLPath::URL() const {
    return ::URL(UText());
}
