// Fuzz target: arbitrary bytes taken as a URL text. Every part accessor answers or raises its
// URL error; the builder's text of the URL re-builds to itself and compares equal to its re-built
// form; the URL resolved against a fixed base (and the base against it) re-builds to itself, and
// with a host its path has no dot segments left; file URLs resolve or are refused; and percent
// coding of the bytes round-trips.
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLPathMerging.h"
#include "foundation/formats/url/URLPathRewriting.h"
#include "foundation/formats/url/URLResolution.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/text/textops/TextComparison.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string Text(const URL& url) {
    return EncodingCast<std::string>(url.UText());
}

// Runs `call`, letting the URL errors that malformed input may give pass.
template <class Call>
void Tolerating(Call call) {
    try {
        call();
    } catch (const InvalidURLInfoUse&) {
    } catch (const URLEncodedDataNonAscii&) {
    } catch (const UnsafeFileURLComponent&) {
    }
}

void ReadEveryPart(const URLInfo& info) {
    Tolerating([&] { info.Scheme(); });
    Tolerating([&] { info.SchemeSpecificPart().DecodedUText(); });
    Tolerating([&] { info.Authority().DecodedUText(); });
    Tolerating([&] { info.UserInfo().DecodedUText(); });
    Tolerating([&] { info.UnbracketedHost(); });
    Tolerating([&] { info.Port(); });
    Tolerating([&] { info.Query().DecodedUText(); });
    Tolerating([&] { info.Fragment().DecodedUText(); });
    Tolerating([&] {
        const URLPath path = info.Path();
        for (URLPathLoop loop(path, URLPathLoop::AtEnd()); !loop.Done(); --loop)
            loop.Current().Name().DecodedUText();
        PopLastComponent(path);
    });
    Tolerating([&] { UnixPlatform::ResolveFileURL(info); });
}

// The builder's text of `url` is a fixed point of parsing and building again.
void CheckRebuildsToItself(const URL& url) {
    const URL again = URLBuilder(url).Finish();
    Check(Text(again) == Text(url));
}

// A resolved URL with a host has an absolute path free of dot segments.
void CheckResolved(const URL& resolved) {
    CheckRebuildsToItself(resolved);
    const URLInfo info(resolved);
    if (!info.HasAuthority() || !info.HasPath()) return;
    const URLPath path = info.Path();
    Check(path.IsAbsolute());
    Check(RemoveDotSegments(path).UText() == path.UText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData bytes(data, size);
    const URL url(UStringRef<UTF8>(bytes.begin(), bytes.end()));
    const URLInfo info(url);
    ReadEveryPart(info);
    Check(url == url);

    Tolerating([&] {
        const URL built = URLBuilder(info).Finish();
        CheckRebuildsToItself(built);
    });
    static const URL base(U8("http://a/b/c/d;p?q"));
    Tolerating([&] { CheckResolved(url + base); });
    Tolerating([&] { CheckResolved(base + url); });
    Tolerating([&] { PercentEncodeURL(url); });

    Check(PercentDecode(ConstData(PercentEncode(bytes))) == MakeString(bytes));
    const AutoUString<UTF8> pchar = PercentEncodeUTF8(url.UText(), URLEncoder::PChar());
    Check(URLEncodedData(pchar.Ref()) == URLEncodedData(url.UText()));
    return 0;
}
