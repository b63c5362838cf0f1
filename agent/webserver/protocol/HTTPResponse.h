// HTTPResponse: an answer of the HTTPS server as a value: a status, a body of any bytes and a
// header set. Beside it the answers the server makes itself (the error page of a status, the
// redirect to the https form of a URL), a few ready-made kinds, and the reason phrases.
#pragma once

#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPStatusCode.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <string>
#include <vector>

class URL;

class HTTPResponse {
public:
    HTTPResponse() = default;
    HTTPResponse(HTTP::StatusCode status, const UStringRef<UTF8>& body);

    // Adds the value after those the name has; the header set's size error leaves the response
    // as it was.
    HTTPResponse& Header(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value);
    HTTPResponse& Header(const UStringRef<UTF8>& name,
                         const std::vector<CopiedUString<UTF8>>& values);
    HTTPResponse& Status(HTTP::StatusCode status);
    HTTPResponse& Body(const UStringRef<UTF8>& body);
    // The other's status; its body unless that is empty; its names' values in place of these.
    HTTPResponse& OverrideWith(const HTTPResponse& other);
    HTTPResponse& OverrideWith(const HTTPHeaders& headers);
    bool HasBody() const { return !m_body.empty(); }

    HTTP::StatusCode StatusCode() const { return m_status; }
    const std::string& BodyBytes() const { return m_body; }
    const HTTPHeaders& Headers() const { return m_headers; }

private:
    HTTP::StatusCode m_status = HTTP::StatusCode(0);
    std::string m_body;
    HTTPHeaders m_headers;
};

// The phrase of a status the server names; the empty text for any other.
UStringRef<UTF8> ReasonPhrase(HTTP::StatusCode code);

// The error page of the status, as HTML.
HTTPResponse ErrorHTTPResponse(HTTP::StatusCode code);
// 301 to the URL with the scheme https and the authority of the request's "Host".
HTTPResponse RedirectToHttpsResponse(const URL& url, const HTTPHeaders& requestHeaders);
HTTPResponse PlainTextHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text);
HTTPResponse PlainTextHTTPResponse(const UStringRef<UTF8>& text);
HTTPResponse ApplicationXMLHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text);
HTTPResponse BinaryHTTPResponse(const std::string& data);
// With the agent-status header.
HTTPResponse ClientHTTPResponse(HTTP::StatusCode code);
HTTPResponse ClientHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text);
// "x-tarnel-ridezevi-status": "1" for 200, "0" otherwise.
void AddClientStatusHeader(HTTPResponse& response);
