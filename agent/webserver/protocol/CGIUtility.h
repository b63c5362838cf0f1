// CGIUtility: a stateless toolbox for answering HTTP requests: form decoding, splitting a query
// into name/value pairs, the current date in HTTP form, whole text and HTML responses with fixed
// caching and security headers written to a ClientWriter, status texts, and the masking of query
// values that carry secrets so that a URL can be logged.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

#include <ctime>
#include <vector>

// Where a response written by the CGI utilities goes. No writer of the agent implements it.
class ClientWriter {
public:
    virtual ~ClientWriter() = default;
    // Writes the text to the client; false when that failed.
    virtual bool WriteClient(const UStringRef<UTF8>& text) = 0;
    // How the response ended: the status and the body, or 0 and a message on failure.
    virtual void ReportResult(unsigned status, const UStringRef<UTF8>& text) = 0;
};

// One decoded query pair.
struct URLQueryParameter {
    CopiedUString<UTF8> name;
    CopiedUString<UTF8> value;
};

namespace CGIUtility {

// The numeric HTTP status code.
enum HTTP_STATUS_CODE : unsigned {
    HTTP_OK = 200,
    HTTP_ObjectMoved = 302,
    HTTP_BadRequest = 400,
    HTTP_Unauthorized = 401,
    HTTP_Forbidden = 403,
    HTTP_NotFound = 404,
    HTTP_MethodNotAllowed = 405,
    HTTP_InternalError = 500,
    HTTP_ServiceUnavailable = 503,
};

// "+" becomes a space, then percent escapes are decoded; a "%" that starts no escape stays.
AutoUString<UTF8> URLDecode(const UStringRef<UTF8>& text);
// The encoded query (without "?") as decoded pairs in order. A bare name followed by "&" or ";"
// is dropped; a bare name at the end makes a pair with an empty value.
std::vector<URLQueryParameter> GetNameValuePairs(URLEncodedData query);
// The current moment in UTC: "Sun, 06 Nov 1994 08:49:37 GMT" with the flag set, else
// "06 Nov 1994 08:49:37 +0000". Empty for a breakdown out of range.
AutoUString<UTF8> MIMEServerDate(bool isHttp);
AutoUString<UTF8> MIMEServerDate(bool isHttp, std::time_t now);
// "{code} {text}".
AutoUString<UTF8> StatusText(HTTP_STATUS_CODE code);
UStringRef<UTF8> ReasonText(HTTP_STATUS_CODE code);

// Writes a whole response: the head (status line and "Date" unless noStatusLine, the MIME line,
// the content-type line, the extra headers, the cache and security lines, "Content-Length" and,
// for a 200 or a failure, the agent-status line), then the body. True when both were written.
bool AnyTypeResponse(ClientWriter& writer, const UStringRef<UTF8>& body,
                     const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code, bool noStatusLine,
                     const UStringRef<UTF8>& contentTypeHeader, bool failure);
bool TextResponseWithHeaders(ClientWriter& writer, const UStringRef<UTF8>& body,
                             const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code,
                             bool noStatusLine, bool failure);
bool HTMLResponseWithHeaders(ClientWriter& writer, const UStringRef<UTF8>& body,
                             const UStringRef<UTF8>& extraHeaders, HTTP_STATUS_CODE code,
                             bool noStatusLine);
bool TextResponse(ClientWriter& writer, const UStringRef<UTF8>& body, HTTP_STATUS_CODE code,
                  bool noStatusLine, bool failure);
bool HTMLResponse(ClientWriter& writer, const UStringRef<UTF8>& body, HTTP_STATUS_CODE code,
                  bool noStatusLine);

// A name that contains "password" in any case, or is exactly one of the few names of secrets.
bool IsSensitiveParameter(const UStringRef<UTF8>& name);
// The URL with the values of sensitive query parameters replaced by "XXXXX"; the query comes
// back re-encoded from its pairs. A URL without a query is returned unchanged.
URL SanitizeURL(const URL& url);

} // namespace CGIUtility
