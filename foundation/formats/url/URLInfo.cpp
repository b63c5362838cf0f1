// The URL scan, the part accessors and part-by-part URL equality.
#include "foundation/formats/url/URLInfo.h"

#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/textops/TextComparison.h"

namespace {

// Whether a part is absent from both URLs, or present in both and equal.
template <class Get>
bool SamePart(const URLInfo& a, const URLInfo& b, bool (URLInfo::*has)() const, Get get) {
    if ((a.*has)() != (b.*has)()) return false;
    return !(a.*has)() || (a.*get)() == (b.*get)();
}

} // namespace

URLInfo::URLInfo(ConstData bytes) : begin_(bytes.begin()), end_(bytes.end()) {
    if (!IsUSAscii(bytes)) throw URLInfoNonAscii();
    Scan();
}

URLInfo::URLInfo(const UStringRef<UTF8>& text)
    : begin_(text.begin()), end_(text.IsEmpty() ? text.begin() : text.end()) {
    Scan();
}

void URLInfo::Scan() {
    schemeColon_ = authorityMark_ = userInfoEnd_ = portColon_ = nullptr;
    pathStart_ = queryMark_ = fragmentMark_ = nullptr;
    // The first '[' inside the authority and the last ']' after it: a ':' between them belongs to
    // an IPv6 literal.
    const std::uint8_t* openBracket = nullptr;
    const std::uint8_t* closeBracket = nullptr;
    // A ':' after a '/' of a relative path does not end a scheme ("a/b:c" is a path).
    bool slashSeen = false;
    for (const std::uint8_t* p = begin_; p < end_; ++p) {
        switch (*p) {
        case '#':
            fragmentMark_ = p;
            return;
        case '/':
            if (queryMark_) break;
            slashSeen = true;
            if (p == begin_ || (schemeColon_ && p == schemeColon_ + 1)) {
                pathStart_ = p;
            } else if (!authorityMark_ && pathStart_ && p == pathStart_ + 1) {
                authorityMark_ = pathStart_;
                pathStart_ = nullptr;
            } else if (authorityMark_ && !pathStart_) {
                pathStart_ = p;
            }
            break;
        case ':':
            if (pathStart_ || queryMark_) break;
            if (authorityMark_) {
                if (!openBracket || closeBracket) portColon_ = p;
            } else if (!schemeColon_ && !slashSeen) {
                schemeColon_ = p;
            }
            break;
        case '?':
            if (!queryMark_ && !IsOpaque()) queryMark_ = p;
            break;
        case '@':
            if (authorityMark_ && !pathStart_ && !queryMark_) {
                userInfoEnd_ = p;
                portColon_ = nullptr;
            }
            break;
        case '[':
            if (authorityMark_ && !pathStart_ && !openBracket) openBracket = p;
            break;
        case ']':
            if (openBracket) closeBracket = p;
            break;
        default:
            break;
        }
    }
}

bool URLInfo::IsOpaque() const {
    return schemeColon_ && !authorityMark_ && !pathStart_;
}

const std::uint8_t* URLInfo::PathEnd() const {
    return queryMark_ ? queryMark_ : fragmentMark_ ? fragmentMark_ : end_;
}

const std::uint8_t* URLInfo::AfterScheme() const {
    return schemeColon_ ? schemeColon_ + 1 : begin_;
}

bool URLInfo::HasRelativePath() const {
    return !authorityMark_ && !pathStart_ && AfterScheme() < PathEnd();
}

bool URLInfo::HasPath() const {
    return pathStart_ || HasRelativePath();
}

bool URLInfo::HasPort() const {
    return portColon_ && EndOfAuthority() != portColon_ + 1;
}

bool URLInfo::HasBracketedHost() const {
    if (!authorityMark_) return false;
    const UStringRef<UTF8> host = UHost();
    return host.SizeInUnits() > 1 && host.begin()[0] == '[' && host.end()[-1] == ']';
}

UStringRef<UTF8> URLInfo::Scheme() const {
    if (!schemeColon_) throw NoSchemeError();
    return UStringRef<UTF8>(begin_, schemeColon_);
}

URLEncodedData URLInfo::SchemeSpecificPart() const {
    if (!schemeColon_) throw NoSchemeError();
    return URLEncodedData(schemeColon_ + 1, fragmentMark_ ? fragmentMark_ : end_);
}

const std::uint8_t* URLInfo::EndOfAuthority() const {
    if (!authorityMark_) throw NoAuthorityError();
    return pathStart_ ? pathStart_ : PathEnd();
}

URLEncodedData URLInfo::Authority() const {
    const std::uint8_t* end = EndOfAuthority(); // throws without an authority
    return URLEncodedData(authorityMark_ + 2, end);
}

URLEncodedData URLInfo::UserInfo() const {
    if (!userInfoEnd_) throw NoUserInfoError(); // only ever set inside an authority
    return URLEncodedData(authorityMark_ + 2, userInfoEnd_);
}

UStringRef<UTF8> URLInfo::UHost() const {
    if (!authorityMark_) throw NoHostError();
    const std::uint8_t* hostBegin = userInfoEnd_ ? userInfoEnd_ + 1 : authorityMark_ + 2;
    return UStringRef<UTF8>(hostBegin, portColon_ ? portColon_ : EndOfAuthority());
}

UStringRef<UTF8> URLInfo::UnbracketedHost() const {
    const UStringRef<UTF8> host = UHost();
    if (!HasBracketedHost()) return host;
    return UStringRef<UTF8>(host.begin() + 1, host.end() - 1);
}

std::uint32_t URLInfo::Port() const {
    if (!HasPort()) throw NoPortError();
    std::uint32_t port = 0;
    if (TryReadAsciiDecimalNumeral(ConstData(portColon_ + 1, EndOfAuthority()), port) !=
        ReadNumeralResult::Success)
        throw InvalidPortNumber();
    return port;
}

URLPath URLInfo::Path() const {
    if (!HasPath()) throw NoPathError();
    return URLPath(pathStart_ ? pathStart_ : AfterScheme(), PathEnd());
}

URLEncodedData URLInfo::Query() const {
    if (!queryMark_) throw NoQueryError();
    return URLEncodedData(queryMark_ + 1, fragmentMark_ ? fragmentMark_ : end_);
}

URLEncodedData URLInfo::Fragment() const {
    if (!fragmentMark_) throw NoFragmentError();
    return URLEncodedData(fragmentMark_ + 1, end_);
}

UStringRef<UTF8> URLInfo::UTextWithoutFragment() const {
    return UStringRef<UTF8>(begin_, fragmentMark_ ? fragmentMark_ : end_);
}

bool operator==(const URLInfo& a, const URLInfo& b) {
    if (!SamePart(a, b, &URLInfo::HasScheme, &URLInfo::Scheme)) return false;
    if (a.IsOpaque() != b.IsOpaque()) return false;
    // Opaque URLs also differ by their fragments ("urn:x#a" and "urn:x#b").
    if (a.IsOpaque())
        return a.SchemeSpecificPart() == b.SchemeSpecificPart() &&
               SamePart(a, b, &URLInfo::HasFragment, &URLInfo::Fragment);
    return SamePart(a, b, &URLInfo::HasAuthority, &URLInfo::Authority) &&
           SamePart(a, b, &URLInfo::HasPath, &URLInfo::Path) &&
           SamePart(a, b, &URLInfo::HasQuery, &URLInfo::Query) &&
           SamePart(a, b, &URLInfo::HasFragment, &URLInfo::Fragment);
}
