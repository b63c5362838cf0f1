// Responses and the answers the server makes itself.
#include "agent/webserver/protocol/HTTPResponse.h"

#include "agent/webserver/config/ServerLogText.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLBuilder.h"

namespace {

const auto cContentType = U8("Content-Type");

UStringRef<UTF8> View(const std::string& bytes) {
    return TextOf(bytes);
}

} // namespace

HTTPResponse::HTTPResponse(HTTP::StatusCode status, const UStringRef<UTF8>& body)
    : m_status(status), m_body(reinterpret_cast<const char*>(body.begin()), body.SizeInUnits()) {}

HTTPResponse& HTTPResponse::Header(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    m_headers.Add(name, value);
    return *this;
}

HTTPResponse& HTTPResponse::Header(const UStringRef<UTF8>& name,
                                   const std::vector<CopiedUString<UTF8>>& values) {
    m_headers.Add(name, values);
    return *this;
}

HTTPResponse& HTTPResponse::Status(HTTP::StatusCode status) {
    m_status = status;
    return *this;
}

HTTPResponse& HTTPResponse::Body(const UStringRef<UTF8>& body) {
    m_body.assign(reinterpret_cast<const char*>(body.begin()), body.SizeInUnits());
    return *this;
}

HTTPResponse& HTTPResponse::OverrideWith(const HTTPResponse& other) {
    m_status = other.m_status;
    if (other.HasBody()) m_body = other.m_body;
    m_headers.OverrideWith(other.m_headers);
    return *this;
}

HTTPResponse& HTTPResponse::OverrideWith(const HTTPHeaders& headers) {
    m_headers.OverrideWith(headers);
    return *this;
}

UStringRef<UTF8> ReasonPhrase(HTTP::StatusCode code) {
    switch (code) {
    case HTTP::OK:
        return U8("OK");
    case HTTP::PartialContent:
        return U8("Partial Content");
    case HTTP::MovedPermanently:
        return U8("Moved Permanently");
    case HTTP::ObjectMoved:
        return U8("Object Moved");
    case HTTP::BadRequest:
        return U8("Bad Request");
    case HTTP::Unauthorized:
        return U8("Unauthorized");
    case HTTP::Forbidden:
        return U8("Forbidden");
    case HTTP::NotFound:
        return U8("Not Found");
    case HTTP::MethodNotAllowed:
        return U8("Method Not Allowed");
    case HTTP::NotAcceptable:
        return U8("Not Acceptable");
    case HTTP::RequestURITooLong:
        return U8("Request-URI Too Long");
    case HTTP::InternalServerError:
        return U8("Internal Server Error");
    case HTTP::NotImplemented:
        return U8("Not Implemented");
    case HTTP::ServiceUnavailable:
        return U8("Service Unavailable");
    case HTTP::InsufficientStorage:
        return U8("InsufficientStorage");
    }
    return UStringRef<UTF8>();
}

HTTPResponse ErrorHTTPResponse(HTTP::StatusCode code) {
    const UStringRef<UTF8> phrase = ReasonPhrase(code);
    const std::string page =
        "<!DOCTYPE html><html><head><title>Error</title></head><body><h1>" +
        std::to_string(int(code)) + " -- " +
        std::string(reinterpret_cast<const char*>(phrase.begin()), phrase.SizeInUnits()) +
        "</h1></body></html>";
    HTTPResponse response(code, View(page));
    response.Header(cContentType, U8("text/html; charset=UTF-8"));
    return response;
}

HTTPResponse RedirectToHttpsResponse(const URL& url, const HTTPHeaders& requestHeaders) {
    URLBuilder builder(url);
    builder.Scheme("https");
    builder.Authority(URLEncodedData(requestHeaders.ValueOrEmpty(U8("Host"))));
    const URL https = builder.Finish();
    HTTPResponse response = ErrorHTTPResponse(HTTP::MovedPermanently);
    response.Header(U8("Location"), https.UText());
    return response;
}

HTTPResponse PlainTextHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text) {
    HTTPResponse response(code, text);
    response.Header(cContentType, U8("text/plain; charset=UTF-8"));
    return response;
}

HTTPResponse PlainTextHTTPResponse(const UStringRef<UTF8>& text) {
    return PlainTextHTTPResponse(HTTP::OK, text);
}

HTTPResponse ApplicationXMLHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text) {
    HTTPResponse response(code, text);
    response.Header(cContentType, U8("application/xml"));
    return response;
}

HTTPResponse BinaryHTTPResponse(const std::string& data) {
    HTTPResponse response(HTTP::OK, View(data));
    response.Header(cContentType, U8("application/octet-stream"));
    return response;
}

void AddClientStatusHeader(HTTPResponse& response) {
    response.Header(U8("x-tarnel-ridezevi-status"),
                    response.StatusCode() == HTTP::OK ? U8("1") : U8("0"));
}

HTTPResponse ClientHTTPResponse(HTTP::StatusCode code) {
    return ClientHTTPResponse(code, UStringRef<UTF8>());
}

HTTPResponse ClientHTTPResponse(HTTP::StatusCode code, const UStringRef<UTF8>& text) {
    HTTPResponse response(code, text);
    AddClientStatusHeader(response);
    return response;
}
