// URL: the text of a URL reference (absolute URL or relative reference) in its encoded form. It
// is a value; nothing is normalised on construction. URLInfo (URLInfo.h) parses it, URLBuilder
// (URLBuilder.h) assembles one from parts, and URLResolution.h resolves one against a base.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/CopiedUString.h"

// Bytes given as a URL held a byte of 0x80 or above.
class URLNonAscii : public DebuggableException {};

class URL {
public:
    // The empty URL.
    URL() = default;
    // A copy of the bytes; throws URLNonAscii unless every byte is below 0x80.
    explicit URL(ConstData bytes);
    // A copy of the text, unchecked.
    explicit URL(const UStringRef<UTF8>& text) : text_(text) {}
    URL& operator=(ConstData bytes);
    URL& operator=(const UStringRef<UTF8>& text);

    UStringRef<UTF8> UText() const { return text_.Ref(); }
    // A path view of the whole text.
    operator URLPath() const { return URLPath(text_.Ref()); }

    // Whether the bytes after the text's last '/' (the whole text when it has none), percent-
    // decoded, equal `name`. A '/' in the query or fragment counts too.
    bool EndsWith(const UStringRef<UTF8>& name) const;

    // Becomes this URL, taken as a reference, resolved against `base` (URLResolution.h).
    URL& operator+=(const URL& base);

private:
    CopiedUString<UTF8> text_;
};

// Equal texts are equal; otherwise the parts must be equal as URLInfo compares them (URLInfo.h).
bool operator==(const URL& a, const URL& b);
// False for URLs equal as above; otherwise the byte order of the texts.
bool operator<(const URL& a, const URL& b);
