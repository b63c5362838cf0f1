// ClientHttpServer: the agent's HTTPS server. Beside the base server it admits a request only
// when it came over TLS and the peer's client certificate chains to the certificates of the
// action-site masthead's authorised signers, is not revoked by the deployment's revocation
// lists, and is not withdrawn indirectly by an entry whose issuer chains to those certificates.
// The verdict is kept in the connection: one verification per TLS connection.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/webserver/core/HTTPServer.h"
#include "foundation/io/filelocation/FileLocation.h"

class ClientHttpServer : public HTTPServer {
public:
    // Opens the server's own listening sockets and reads the masthead; throws what the base
    // and the masthead reading throw (a masthead that is no action-site masthead among them).
    ClientHttpServer(const FileLocation& masthead, const HTTPServerConfiguration& configuration,
                     const HTTPPlugInRegistry& plugIns, UnixPlatform::Event& stopEvent,
                     const ServerSockets* sockets = nullptr);

    // The certificate test of one connection.
    bool IsValidCertificate(const ConnectedSocket& socket) const;

protected:
    RequestAllowedErrorCode AllowRequest(const std::shared_ptr<HTTPRequestParameters>& request,
                                         HTTPPlugIn* plugIn) override;

private:
    AutoX509_STORE m_trustStore;
    AutoX509Stack m_mastheadCertificates;
};
