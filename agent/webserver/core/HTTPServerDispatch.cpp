// Request dispatch: the hooks' default behaviour, the order in which a complete request is
// offered, logged, admitted and answered, file requests, and the cipher line at start.
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/core/HTTPServer.h"
#include "agent/webserver/protocol/CGIUtility.h"
#include "agent/webserver/protocol/ConnectionLog.h"
#include "agent/webserver/protocol/HTTPResponse.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/TextBuilding.h"
#include "foundation/text/versions/WinVersion.h"

#include <string>

namespace {

const IANANamedTextEncoding& DefaultEncoding() {
    return GetUTF8Encoding();
}

} // namespace

void HTTPServer::OnNewRequest(const std::shared_ptr<HTTPRequestParameters>&) {}

void HTTPServer::OnPumpingSockets() {}

bool HTTPServer::ProcessExternalRequest(const std::shared_ptr<HTTPRequestParameters>&, const bool&,
                                        const HTTPServerConfiguration&) {
    return false;
}

void HTTPServer::ProcessRequest(const std::shared_ptr<HTTPRequestParameters>& request) {
    OnNewRequest(request);
    if (ProcessExternalRequest(request, m_stopping, m_configuration)) return;
    const URLInfo info(request->url);
    if (!info.HasPath() || info.HasRelativePath()) {
        m_writingPool.SendResponse(request, ErrorHTTPResponse(HTTP::NotFound));
        return;
    }
    LogHTTPConnection(m_configuration, request->method, request->url, request->clientAddress);
    const URL sanitised = CGIUtility::SanitizeURL(request->url);
    m_logger.Debug(
        LogText(U8("{url} - {ip}"), sanitised.UText(), TextOf(AddressText(request->clientAddress)))
            .Ref());
    m_requestsInProgress.push_back(request);

    HTTPPlugIn* plugIn = m_plugInRegistry.Lookup(info.Path());
    switch (AllowRequest(request, plugIn)) {
    case RequestAllowed:
        if (plugIn)
            plugIn->HandleRequest(request, m_writingPool, m_stopping, m_configuration,
                                  m_threadGroup);
        else
            ProcessFileRequest(request);
        return;
    case RequestNotSecure: {
        static const WinVersion cRedirectFrom = WinVersion::FromParts({10, 0, 7, 0});
        const WinVersion& version = request->RequestTarnelVersion();
        if (version == WinVersion() || !(version < cRedirectFrom))
            m_writingPool.SendResponse(request,
                                       RedirectToHttpsResponse(request->url, request->headers));
        else
            m_writingPool.SendResponse(request, ErrorHTTPResponse(HTTP::Forbidden));
        return;
    }
    case RequestForbidden:
        m_writingPool.SendResponse(request, ErrorHTTPResponse(HTTP::Forbidden));
        return;
    }
}

void HTTPServer::ProcessFileRequest(const std::shared_ptr<HTTPRequestParameters>& request) {
    if (!m_configuration.serveFiles) {
        m_writingPool.SendResponse(request, ErrorHTTPResponse(HTTP::NotImplemented));
        return;
    }
    if (!(request->method.Name() == HTTPMethod::Get().Name())) {
        m_writingPool.SendResponse(request, ErrorHTTPResponse(HTTP::MethodNotAllowed));
        return;
    }
    const URLInfo info(request->url);
    m_writingPool.SendFile(request, info.Path(), DefaultEncoding(), false);
}

void HTTPServer::LogTLSCiphers() {
    if (!m_sslContext) return;
    const AutoUString<UTF8> ciphers = Join(GetAllTLSCiphers(m_sslContext.get()), U8(" "));
    const std::string port = std::to_string(m_configuration.port);
    if (m_configuration.bindAddressList.IsEmpty())
        m_logger.Debug(LogText(U8("HTTPS server on port {port} uses the following TLS ciphers: "
                                  "{ciphers}"),
                               TextOf(port), ciphers.Ref())
                           .Ref());
    else
        m_logger.Debug(LogText(U8("HTTPS server bound to {addr} on port {port} uses the "
                                  "following TLS ciphers: {chipers}"),
                               m_configuration.bindAddressList.Ref(), TextOf(port), ciphers.Ref())
                           .Ref());
}
