// URLInfo: a parsed view of a URL text. One left-to-right scan records where each part begins and
// ends (nine positions, no copying); the accessors hand the parts out as views into the text, in
// encoded form. The syntax is RFC 3986's generic one (scheme ":" "//" authority path "?" query
// "#" fragment) with RFC 2396's opaque URL: a scheme followed by neither "//" nor '/' (as in
// "mailto:a?b") has a scheme-specific part instead, in which '?' is an ordinary byte.
//
// Where the scan differs from the RFC: the fragment starts at the first '#'; the user info runs
// to the last '@' of the authority; the port colon is the last ':' of the authority outside "[]";
// nothing is validated (a scheme may hold any byte but '/', a port any bytes).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/formats/url/URLInfoErrors.h"
#include "foundation/formats/url/URLPath.h"

#include <cstdint>

class URLInfo {
public:
    // Throws URLInfoNonAscii unless every byte is below 0x80. The bytes must outlive the view.
    explicit URLInfo(ConstData bytes);
    // Views of the text, unchecked; the text must outlive the view and stay unchanged.
    explicit URLInfo(const URL& url) : URLInfo(url.UText()) {}
    explicit URLInfo(const UStringRef<UTF8>& text);
    // A view of a temporary URL would dangle at once.
    explicit URLInfo(URL&&) = delete;

    // Finds the parts again; every constructor runs it.
    void Scan();

    // The presence of the marks: the ':' after the scheme, the "//" before the authority, the
    // '@' after the user info, the '?' and the '#'.
    bool HasScheme() const { return schemeColon_ != nullptr; }
    bool HasAuthority() const { return authorityMark_ != nullptr; }
    bool HasUserInfo() const { return userInfoEnd_ != nullptr; }
    bool HasQuery() const { return queryMark_ != nullptr; }
    bool HasFragment() const { return fragmentMark_ != nullptr; }
    // A scheme, no authority and no path beginning with '/'.
    bool IsOpaque() const;
    // No authority and no path beginning with '/', but bytes between the scheme (or the start)
    // and the query, fragment or end: "a/b", and the scheme-specific part of an opaque URL.
    bool HasRelativePath() const;
    // A path beginning with '/', or a relative path. "s://h" has none; "s://h/" has "/".
    bool HasPath() const;
    // A port colon with at least one byte after it ("s://h:/" has none).
    bool HasPort() const;
    // An authority whose host is longer than one byte and is enclosed in '[' and ']'.
    bool HasBracketedHost() const;

    // The parts. Each throws its InvalidURLInfoUse kind when missing; the view stays usable.
    UStringRef<UTF8> Scheme() const;
    // From after the scheme's ':' to the fragment.
    URLEncodedData SchemeSpecificPart() const;
    URLEncodedData Authority() const;
    // Where the authority ends: the path start, the '?', the '#' or the end of the text.
    const std::uint8_t* EndOfAuthority() const;
    URLEncodedData UserInfo() const;
    // The host; an IPv6 literal keeps its brackets. Throws NoHostError without an authority.
    UStringRef<UTF8> UHost() const;
    // The host without the brackets of an IPv6 literal.
    UStringRef<UTF8> UnbracketedHost() const;
    // The port as an unsigned decimal numeral of at most 4294967295 (leading zeros allowed, no
    // other range check). Throws NoPortError or InvalidPortNumber.
    std::uint32_t Port() const;
    URLPath Path() const;
    URLEncodedData Query() const;
    URLEncodedData Fragment() const;
    // The text up to the '#', or the whole text.
    UStringRef<UTF8> UTextWithoutFragment() const;
    UStringRef<UTF8> UText() const { return UStringRef<UTF8>(begin_, end_); }

private:
    // The query mark, else the fragment mark, else the end.
    const std::uint8_t* PathEnd() const;
    // After the scheme's ':', else the text begin.
    const std::uint8_t* AfterScheme() const;

    const std::uint8_t* begin_;
    const std::uint8_t* end_;
    const std::uint8_t* schemeColon_ = nullptr;
    const std::uint8_t* authorityMark_ = nullptr;
    const std::uint8_t* userInfoEnd_ = nullptr;
    const std::uint8_t* portColon_ = nullptr;
    const std::uint8_t* pathStart_ = nullptr;
    const std::uint8_t* queryMark_ = nullptr;
    const std::uint8_t* fragmentMark_ = nullptr;
};

// Part by part, the first difference deciding: the schemes byte for byte (case matters); for two
// opaque URLs their scheme-specific parts and fragments, decoded; otherwise the authorities decoded
// (no default port: "h" and "h:80" differ), the paths as URLPath, the queries and the fragments
// decoded, each present in both or in neither. "%41" equals "A" and "%2F" equals "/".
bool operator==(const URLInfo& a, const URLInfo& b);
