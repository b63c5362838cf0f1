// The CGI utilities: decoding, query pairs, dates, whole responses and masked URLs.
#include "agent/webserver/protocol/CGIUtility.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLQueryBuilder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace CGIUtility {
namespace {

const char* const cCRLF = "\r\n";

std::string_view Bytes(const UStringRef<UTF8>& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

AutoUString<UTF8> Owned(const std::string& text) {
    return MakeUString(StdToUTF8Ref(text));
}

bool EqualsIgnoringAsciiCase(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       EqualsIgnoringAsciiCase) != text.end();
}

// Whether some line of the header block starts with `name` (case-sensitive).
bool HasHeaderLine(std::string_view headers, std::string_view name) {
    for (std::size_t start = 0; start < headers.size();) {
        if (headers.compare(start, name.size(), name) == 0) return true;
        const std::size_t newline = headers.find('\n', start);
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return false;
}

void AppendPair(std::vector<URLQueryParameter>& pairs, const std::uint8_t* nameBegin,
                const std::uint8_t* nameEnd, const std::uint8_t* valueBegin,
                const std::uint8_t* valueEnd) {
    URLQueryParameter pair;
    pair.name = URLDecode(UStringRef<UTF8>(nameBegin, nameEnd)).Ref();
    pair.value = URLDecode(UStringRef<UTF8>(valueBegin, valueEnd)).Ref();
    pairs.push_back(std::move(pair));
}

} // namespace

AutoUString<UTF8> URLDecode(const UStringRef<UTF8>& text) {
    std::string plus(Bytes(text));
    std::replace(plus.begin(), plus.end(), '+', ' ');
    return PercentDecodeUTF8(StdToUTF8Ref(plus));
}

std::vector<URLQueryParameter> GetNameValuePairs(URLEncodedData query) {
    std::vector<URLQueryParameter> pairs;
    const std::uint8_t* nameBegin = query.begin();
    const std::uint8_t* nameEnd = nameBegin;
    const std::uint8_t* valueBegin = nullptr;
    bool readingValue = false;
    for (const std::uint8_t* p = query.begin(); p != query.end(); ++p) {
        const bool separator = *p == '&' || *p == ';';
        if (!readingValue) {
            if (separator) {
                nameBegin = nameEnd = p + 1;
            } else if (*p == '=') {
                valueBegin = p + 1;
                readingValue = true;
            } else {
                nameEnd = p + 1;
            }
        } else if (separator) {
            AppendPair(pairs, nameBegin, nameEnd, valueBegin, p);
            nameBegin = nameEnd = p + 1;
            readingValue = false;
        }
    }
    if (!readingValue) valueBegin = nameEnd;
    const std::uint8_t* valueEnd = readingValue ? query.end() : nameEnd;
    if (nameEnd != nameBegin || valueEnd != valueBegin)
        AppendPair(pairs, nameBegin, nameEnd, valueBegin, valueEnd);
    return pairs;
}

AutoUString<UTF8> MIMEServerDate(bool isHttp) {
    return MIMEServerDate(isHttp, std::time(nullptr));
}

AutoUString<UTF8> MIMEServerDate(bool isHttp, std::time_t now) {
    static const std::array<const char*, 7> days = {"Sun, ", "Mon, ", "Tue, ", "Wed, ",
                                                    "Thu, ", "Fri, ", "Sat, "};
    static const std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    if (!gmtime_r(&now, &utc)) return {};
    if (utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mday > 31 || utc.tm_mon < 0 ||
        utc.tm_mon > 11 || utc.tm_hour > 24 || utc.tm_min > 60 || utc.tm_sec > 60)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d %s %d %02d:%02d:%02d %s",
                  isHttp ? days[std::size_t(utc.tm_wday)] : "", utc.tm_mday,
                  months[std::size_t(utc.tm_mon)], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, isHttp ? "GMT" : "+0000");
    return Owned(text);
}

UStringRef<UTF8> ReasonText(HTTP_STATUS_CODE code) {
    switch (code) {
    case HTTP_OK:
        return U8("OK");
    case HTTP_ObjectMoved:
        return U8("Object Moved");
    case HTTP_BadRequest:
        return U8("Bad Request");
    case HTTP_Unauthorized:
        return U8("Unauthorized");
    case HTTP_Forbidden:
        return U8("Forbidden");
    case HTTP_NotFound:
        return U8("Not Found");
    case HTTP_MethodNotAllowed:
        return U8("Method Not Allowed");
    case HTTP_ServiceUnavailable:
        return U8("Service Unavailable");
    default:
        return U8("Internal Error");
    }
}

AutoUString<UTF8> StatusText(HTTP_STATUS_CODE code) {
    return Owned(std::to_string(unsigned(code)) + " " + std::string(Bytes(ReasonText(code))));
}

bool AnyTypeResponse(ClientWriter& writer, const UStringRef<UTF8>& body,
                     const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code, bool noStatusLine,
                     const UStringRef<UTF8>& contentTypeHeader, bool failure) {
    std::string head;
    if (!noStatusLine) {
        head += "HTTP/1.1 " + std::string(Bytes(StatusText(code).Ref())) + cCRLF;
        const AutoUString<UTF8> date = MIMEServerDate(true);
        if (!HasHeaderLine(Bytes(extraHeaders), "Date:") && !date.IsEmpty())
            head += "Date: " + std::string(Bytes(date.Ref())) + cCRLF;
    }
    head += std::string("MIME-Version: 1.0") + cCRLF;
    head += Bytes(contentTypeHeader);
    head += Bytes(extraHeaders);
    head += "Cache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\n"
            "Pragma: no-cache\r\nStrict-Transport-Security: max-age=31536000; "
            "includeSubDomains\r\nContent-Length: " +
            std::to_string(body.SizeInUnits());
    if (failure)
        head += "\r\nx-tarnel-ridezevi-status: 0\r\n\r\n";
    else if (code == HTTP_OK)
        head += "\r\nx-tarnel-ridezevi-status: 1\r\n\r\n";
    else
        head += "\r\n\r\n";
    if (!writer.WriteClient(StdToUTF8Ref(head))) {
        writer.ReportResult(0, U8("Unable to WriteClient header"));
        return false;
    }
    if (!body.IsEmpty() && !writer.WriteClient(body)) {
        writer.ReportResult(0, U8("Unable to WriteClient body"));
        return false;
    }
    writer.ReportResult(unsigned(code), body);
    return true;
}

bool TextResponseWithHeaders(ClientWriter& writer, const UStringRef<UTF8>& body,
                             const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code,
                             bool noStatusLine, bool failure) {
    return AnyTypeResponse(writer, body, extraHeaders, code, noStatusLine,
                           U8("Content-Type: text/plain; charset=utf-8\r\n"), failure);
}

bool HTMLResponseWithHeaders(ClientWriter& writer, const UStringRef<UTF8>& body,
                             const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code,
                             bool noStatusLine) {
    return AnyTypeResponse(writer, body, extraHeaders, code, noStatusLine,
                           U8("Content-Type: text/html; charset=utf-8\r\n"), false);
}

bool TextResponse(ClientWriter& writer, const UStringRef<UTF8>& body, HTTP_STATUS_CODE code,
                  bool noStatusLine, bool failure) {
    return TextResponseWithHeaders(writer, body, UStringRef<UTF8>(), code, noStatusLine, failure);
}

bool HTMLResponse(ClientWriter& writer, const UStringRef<UTF8>& body, HTTP_STATUS_CODE code,
                  bool noStatusLine) {
    return HTMLResponseWithHeaders(writer, body, UStringRef<UTF8>(), code, noStatusLine);
}

bool IsSensitiveParameter(const UStringRef<UTF8>& name) {
    static const std::array<std::string_view, 5> secrets = {
        "SavedReportCode", "domainpass", "emailServerClientID", "emailServerClientSecret",
        "emailServerTenantID"};
    const std::string_view text = Bytes(name);
    if (ContainsIgnoringAsciiCase(text, "Password")) return true;
    return std::find(secrets.begin(), secrets.end(), text) != secrets.end();
}

URL SanitizeURL(const URL& url) {
    const URLInfo info(url);
    if (!info.HasQuery()) return url;
    const std::vector<URLQueryParameter> pairs = GetNameValuePairs(info.Query());
    URLBuilder builder(info);
    URLQueryBuilder query = builder.Query();
    query.Reset();
    for (const URLQueryParameter& pair : pairs) {
        const URLEncodedString name = query.Encode(pair.name.Ref());
        const URLEncodedString value =
            query.Encode(IsSensitiveParameter(pair.name.Ref()) ? U8("XXXXX") : pair.value.Ref());
        query.Add(name.Data(), value.Data());
    }
    query.End();
    return builder.Finish();
}

} // namespace CGIUtility
