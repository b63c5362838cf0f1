// File URLs from locations and locations from file URLs.
#include "foundation/formats/url/UnixFileURL.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLDecoder.h"
#include "foundation/formats/url/URLPathBuilder.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>

namespace {

// The decoded text of `component`; throws UnsafeFileURLComponent when decoding adds a '/' or
// turns the component into a dot segment it did not spell out.
AutoUString<UTF8> DecodedFileComponent(const URLPathComponent& component) {
    AutoUString<UTF8> decoded = PercentDecodeUTF8(component.UText());
    const UStringRef<UTF8> text = decoded.Ref();
    if (std::find(text.begin(), text.end(), '/') != text.end()) throw UnsafeFileURLComponent();
    const bool dotSegment = text == U8(".") || text == U8("..");
    if (dotSegment && !(text == component.UText())) throw UnsafeFileURLComponent();
    return decoded;
}

} // namespace

namespace UnixPlatform {

URL MakeFileURL(const FileLocation& location) {
    if (location.IsEmpty()) throw BadFileNameError();
    URLPathBuilder path;
    path.Absolute();
    const UStringRef<UTF8> text = location.PathRef();
    const std::uint8_t* piece = text.begin();
    // Each piece is text: a '%' in it stays a '%' ("x%41" becomes "x%2541").
    const auto add = [&path](const std::uint8_t* begin, const std::uint8_t* end) {
        path.Add(UStringRef<UTF8>(begin, end));
    };
    for (const std::uint8_t* slash; (slash = std::find(piece, text.end(), '/')) != text.end();
         piece = slash + 1)
        add(piece, slash); // an empty piece adds only a separator
    if (piece != text.end()) add(piece, text.end());
    URLBuilder builder;
    builder.Scheme("file").Authority(URLEncodedData()).Path(path.Result().UText());
    return builder.Finish();
}

URL MakeDirectoryURL(const FileLocation& location) {
    return MakeFileURL(location);
}

::FileLocation ResolveFileURL(const URLInfo& url) {
    const URLPath path = url.Path();
    CopiedUString<UTF8> text(U8("/"));
    bool first = true;
    for (URLPathLoop loop(path, URLPathLoop::AtStart()); !loop.Done(); ++loop, first = false) {
        if (!first) text += '/';
        text += DecodedFileComponent(loop.Current()).Ref();
    }
    return ::FileLocation(text.Ref());
}

} // namespace UnixPlatform
