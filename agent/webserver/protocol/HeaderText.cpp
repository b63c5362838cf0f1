// Reading status lines and lengths.
#include "agent/webserver/protocol/HeaderText.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/numerals/AsciiNumerals.h"

namespace {

using Cursor = const UTF8::Unit*;

bool IsBlank(UTF8::Unit byte) {
    return byte == ' ' || byte == '\t';
}

bool IsBreak(UTF8::Unit byte) {
    return byte == '\r' || byte == '\n';
}

// Behind "HTTP/" and the rest of the version and the blanks after it; null when the text does
// not begin with "HTTP/".
Cursor AfterVersion(const UStringRef<UTF8>& text) {
    if (text.SizeInUnits() < 5 ||
        !Ascii::EqualIgnoringCase(ConstData(text.begin(), 5), ConstData("HTTP/")))
        return nullptr;
    Cursor at = text.begin() + 5;
    while (at < text.end() && !IsBlank(*at))
        ++at;
    while (at < text.end() && IsBlank(*at))
        ++at;
    return at;
}

Cursor AfterDigits(Cursor at, Cursor end) {
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    return at;
}

} // namespace

UStringRef<UTF8> StatusHeader(const UStringRef<UTF8>& text) {
    Cursor at = text.begin();
    while (at < text.end() && !IsBreak(*at))
        ++at;
    return UStringRef<UTF8>(text.begin(), at);
}

UStringRef<UTF8> NonStatusHeaders(const UStringRef<UTF8>& text) {
    Cursor at = StatusHeader(text).end();
    if (at >= text.end()) return UStringRef<UTF8>();
    const UTF8::Unit first = *at++;
    if (at < text.end() && IsBreak(*at) && *at != first) ++at;
    return UStringRef<UTF8>(at, text.end());
}

HTTP::StatusCode ParseStatusCode(const UStringRef<UTF8>& text) {
    const Cursor digits = AfterVersion(text);
    if (!digits) throw NoHTTPStatusCode();
    const std::uint32_t code =
        ReadAsciiDecimalNumeral(ConstData(digits, AfterDigits(digits, text.end())));
    return static_cast<HTTP::StatusCode>(code);
}

UStringRef<UTF8> ParseReasonPhrase(const UStringRef<UTF8>& text) {
    Cursor at = AfterVersion(text);
    if (!at) return UStringRef<UTF8>();
    at = AfterDigits(at, text.end());
    while (at < text.end() && IsBlank(*at))
        ++at;
    Cursor end = at;
    while (end < text.end() && !IsBreak(*end))
        ++end;
    return UStringRef<UTF8>(at, end);
}

std::uint64_t ContentLength(const HTTPHeaders& headers) {
    const HTTPHeaders::const_iterator found = headers.find(U8("Content-Length"));
    if (found == headers.end()) return 0;
    const UStringRef<UTF8> value = found.Value();
    return ReadAsciiDecimalNumeral64(ConstData(value.begin(), value.end()));
}
