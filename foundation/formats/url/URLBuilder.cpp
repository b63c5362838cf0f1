// URLBuilder: setting parts, taking a parsed URL apart and writing the URL text.
#include "foundation/formats/url/URLBuilder.h"

#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLEncoder.h"
#include "foundation/formats/url/URLPathMerging.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/textops/TextBuilding.h"

#include <algorithm>
#include <string_view>

namespace {

using Text = UStringRef<UTF8>;

Text AsText(ConstData bytes) {
    return Text(bytes.begin(), bytes.end());
}

// An IP literal: enclosed in '[' and ']'.
bool IsBracketed(Text host) {
    // The size test comes first because it guards both reads. "[]" counts as bracketed, with
    // nothing inside.
    return host.SizeInUnits() >= 2 && host.begin()[0] == '[' && host.end()[-1] == ']';
}

// The bytes that may stand as themselves inside the brackets of an IP literal (IPv6 addresses,
// "v1.x" literals and "%25" zone identifiers).
const ByteSet& IPLiteralSet() {
    static const ByteSet set =
        URLEncoder::Unreserved() | URLEncoder::SubDelims() | ByteSet::Of(":%");
    return set;
}

// The host as written into a URL: the bytes that would end the host early or be read as other
// syntax when the URL is parsed again are escaped, so that the host reads back as itself.
AutoUString<UTF8> WrittenHost(Text host) {
    if (!IsBracketed(host)) return PercentEncodeUTF8(host, URLEncoder::Regname());
    const Text inner(host.begin() + 1, host.end() - 1);
    // The brackets are added outside the encoding because IPLiteralSet does not hold them. Any
    // further bracket inside is therefore escaped: "[a]b]" is written as "[a%5db]".
    return (U8("[") + PercentEncodeUTF8(inner, IPLiteralSet()).Ref()).Ref() + U8("]");
}

// The host and port part of an authority text: where the port colon is searched from.
const std::uint8_t* PortSearchStart(const std::uint8_t* hostBegin, const std::uint8_t* end) {
    // In "[::1]:80" the search must start behind the ']', or the first colon of the address would
    // be taken for the port colon. If the '[' is never closed, the colons after it stay in the
    // search.
    if (end - hostBegin < 2 || *hostBegin != '[') return hostBegin;
    const std::uint8_t* close = std::find(hostBegin + 1, end, ']');
    return close == end ? hostBegin + 1 : close + 1;
}

// `text` with each of `delimiters` escaped: bytes that would end a path when the URL is read
// again ('?' opens the query, '#' the fragment).
AutoUString<UTF8> EscapingDelimiters(Text text, std::string_view delimiters) {
    // Every other byte passes, '%' included, so escapes already in the text are not escaped again:
    // "a%20b?c" with "?#" gives "a%20b%3fc".
    return PercentEncodeUTF8(text, ByteSet::All() - ByteSet::Of(delimiters));
}

} // namespace

URLBuilder::URLBuilder(const URL& url) {
    Init(URLInfo(url));
}

URLBuilder::URLBuilder(const URLInfo& info) {
    Init(info);
}

URLBuilder& URLBuilder::Init(const URLInfo& info) {
    // Only parts present in `info` are set, so on a builder already in use the others keep their
    // values. Call Reset first when the result should hold nothing but the parts of `info`.
    if (info.HasScheme()) Scheme(info.Scheme());
    if (info.IsOpaque()) {
        OpaquePart(info.SchemeSpecificPart());
    } else {
        if (info.HasUserInfo()) UserInfo(info.UserInfo());
        if (info.HasAuthority()) Host(info.UHost());
        if (info.HasPort()) Port(info.Port());
        if (info.HasPath()) Path(info.Path().UText());
        if (info.HasQuery()) Query(info.Query());
    }
    if (info.HasFragment()) Fragment(info.Fragment());
    return *this;
}

URLBuilder& URLBuilder::Reset() {
    *this = URLBuilder();
    return *this;
}

URLBuilder& URLBuilder::Scheme(const UStringRef<UTF8>& scheme) {
    scheme_ = CopiedUString<UTF8>(scheme);
    return *this;
}

URLBuilder& URLBuilder::Scheme(const char* scheme) {
    return Scheme(EncodingCast<UStringRef<UTF8>>(scheme));
}

URLBuilder& URLBuilder::RemoveScheme() {
    scheme_.Clear();
    return *this;
}

URLBuilder& URLBuilder::OpaquePart(URLEncodedData part) {
    opaquePart_ = CopiedUString<UTF8>(part.UText());
    return *this;
}

URLBuilder& URLBuilder::RemoveOpaquePart() {
    opaquePart_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Authority(URLEncodedData authority) {
    // Clearing first keeps an old user info or port from surviving when the new authority has
    // none. It also means that all three parts are absent after the throw below.
    RemoveAuthority();
    const std::uint8_t* const end = authority.end();
    // For "me@[::1]:80", `at` is index 2 and the host begins at 3. The port search starts behind
    // the ']' and finds the colon at 8, which gives the host "[::1]" and port 80.
    const std::uint8_t* const at = std::find(authority.begin(), end, '@');
    const std::uint8_t* const hostBegin = at == end ? authority.begin() : at + 1;
    const std::uint8_t* const portColon = std::find(PortSearchStart(hostBegin, end), end, ':');
    if (at != end) {
        if (!IsUSAscii(authority.begin(), at)) throw URLEncodedDataNonAscii();
        UserInfo(URLEncodedData(authority.begin(), at));
    }
    Host(Text(hostBegin, portColon));
    std::uint32_t port = 0;
    // The port is stored only on success; otherwise it stays absent, as RemoveAuthority left it.
    if (portColon != end && TryReadAsciiDecimalNumeral(ConstData(portColon + 1, end), port) ==
                                ReadNumeralResult::Success)
        Port(port);
    return *this;
}

URLBuilder& URLBuilder::RemoveAuthority() {
    userInfo_.Clear();
    host_.Clear();
    port_.Clear();
    return *this;
}

URLBuilder& URLBuilder::UserInfo(const UStringRef<UTF8>& userInfo) {
    userInfo_ = CopiedUString<UTF8>(PercentEncodeUTF8(userInfo, URLEncoder::UserInfo()).Ref());
    return *this;
}

URLBuilder& URLBuilder::UserInfo(URLEncodedData userInfo) {
    userInfo_ = CopiedUString<UTF8>(userInfo.UText());
    return *this;
}

URLBuilder& URLBuilder::RemoveUserInfo() {
    userInfo_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Host(const UStringRef<UTF8>& host) {
    // "::1" becomes "[::1]", while "[::1]" is kept as given. Any other text with a colon is
    // bracketed too, so "h:80" becomes "[h:80]": a port has to go through Port or Authority.
    const bool bareIPv6 =
        std::find(host.begin(), host.end(), ':') != host.end() && !IsBracketed(host);
    host_ = bareIPv6 ? CopiedUString<UTF8>((U8("[") + host).Ref() + U8("]"))
                     : CopiedUString<UTF8>(host);
    return *this;
}

URLBuilder& URLBuilder::RemoveHost() {
    host_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Port(std::uint32_t port) {
    port_ = port;
    return *this;
}

URLBuilder& URLBuilder::RemovePort() {
    port_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Path(const UStringRef<UTF8>& path) {
    path_ = CopiedUString<UTF8>(path);
    return *this;
}

URLBuilder& URLBuilder::Path(const char* path) {
    const Text text = EncodingCast<UStringRef<UTF8>>(path);
    // Checked before anything is stored, so a throw leaves the present path in place.
    if (!IsUSAscii(text.begin(), text.end())) throw URLPathNonAscii();
    return Path(text);
}

URLPathBuilder URLBuilder::Path() {
    return path_ ? URLPathBuilder(*this, URLPath(path_->Ref())) : URLPathBuilder(*this);
}

URLBuilder& URLBuilder::RemovePath() {
    path_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Query(const UStringRef<UTF8>& query) {
    query_ = CopiedUString<UTF8>(PercentEncodeUTF8(query, URLEncoder::Query()).Ref());
    return *this;
}

URLBuilder& URLBuilder::Query(URLEncodedData query) {
    query_ = CopiedUString<UTF8>(query.UText());
    return *this;
}

URLQueryBuilder URLBuilder::Query() {
    return query_ ? URLQueryBuilder(*this, URLEncodedData(query_->Ref())) : URLQueryBuilder(*this);
}

URLBuilder& URLBuilder::RemoveQuery() {
    query_.Clear();
    return *this;
}

URLBuilder& URLBuilder::Fragment(const UStringRef<UTF8>& fragment) {
    fragment_ = CopiedUString<UTF8>(PercentEncodeUTF8(fragment, URLEncoder::Fragment()).Ref());
    return *this;
}

URLBuilder& URLBuilder::Fragment(URLEncodedData fragment) {
    fragment_ = CopiedUString<UTF8>(fragment.UText());
    return *this;
}

URLBuilder& URLBuilder::RemoveFragment() {
    fragment_.Clear();
    return *this;
}

URL URLBuilder::Finish() const {
    CopiedUString<UTF8> text;
    // Presence decides here, not length: a scheme set to an empty text still writes its ':'.
    if (scheme_) (text += scheme_->Ref()) += ':';
    // An opaque part takes precedence. Host, user info, port, path and query remain stored but are
    // not written while it is set.
    if (opaquePart_) {
        text += opaquePart_->Ref();
    } else {
        if (host_) {
            text += U8("//");
            if (userInfo_)
                (text += PercentEncodeUTF8(userInfo_->Ref(), URLEncoder::UserInfo()).Ref()) += '@';
            // The host is stored unencoded, so this is where it gets escaped; GetHost returns it
            // without these escapes.
            text += WrittenHost(host_->Ref()).Ref();
            if (port_) (text += ':') += AsText(MakeAsciiDecimalNumeral(*port_));
        }
        if (path_) text += WrittenPath().Ref();
        // '#' is the only byte that would end the query early, so a '?' inside it is left as it
        // is.
        if (query_ && !query_->IsEmpty())
            (text += '?') += EscapingDelimiters(query_->Ref(), "#").Ref();
    }
    // Written as stored, and an empty fragment still gives a lone '#', unlike an empty query,
    // which is left out together with its '?'.
    if (fragment_) (text += '#') += fragment_->Ref();
    return URL(text.Ref());
}

AutoUString<UTF8> URLBuilder::WrittenPath() const {
    // Needs a path to be present; Finish tests `path_` before calling.
    const URLPath path(path_->Ref());
    if (host_) {
        // The joined text is a temporary that ends with this statement, so the result is held in
        // an owning CopiedURLPath. With a host, "a/../b" becomes "/a/../b" and is written as "/b".
        const CopiedURLPath clean =
            RemoveDotSegments(URLPath((U8("/") + path.RelativePart().UText()).Ref()));
        return EscapingDelimiters(clean.UText(), "?#");
    }
    // The size test guards the read of the second byte, as the path may be just "/".
    if (path.IsAbsolute() && path.UText().SizeInUnits() >= 2 && path.begin()[1] == '/') {
        // "//" would open an authority: "/." keeps the path a path.
        return U8("/.") + EscapingDelimiters(path.UText(), "?#").Ref();
    }
    if (path.IsAbsolute()) return EscapingDelimiters(path.UText(), "?#");
    // A relative path after a scheme reads back as an opaque part, in which '?' is plain.
    if (scheme_) return EscapingDelimiters(path.UText(), "#");
    // Two passes: "a:b?c/d" first becomes "a:b%3fc/d", and then the colon is escaped, giving
    // "a%3ab%3fc/d". The first result needs a name because the URLPath passed on only views it.
    const AutoUString<UTF8> escaped = EscapingDelimiters(path.UText(), "?#");
    return EncodeColonInFirstComponent(URLPath(escaped.Ref()));
}

AutoUString<UTF8> URLBuilder::EncodeColonInFirstComponent(URLPath path) {
    // An absolute path cannot be read as having a scheme.
    if (path.IsAbsolute()) return MakeUString(path.UText());
    const AutoUString<UTF8> first = FirstURLPathComponent(path.UText());
    // Relies on `first` being an unchanged prefix of `path`, so that its length marks where the
    // rest begins: "a:b/c" splits into "a:b" and "/c".
    const Text rest(path.begin() + first.SizeInUnits(), path.end());
    // Returning here leaves a component without a colon untouched. Otherwise the whole component
    // is encoded, so other bytes outside the SegmentNc set are escaped along with the ':'.
    if (std::find(first.begin(), first.end(), ':') == first.end()) return MakeUString(path.UText());
    return PercentEncodeUTF8(first.Ref(), URLEncoder::SegmentNc()).Ref() + rest;
}
