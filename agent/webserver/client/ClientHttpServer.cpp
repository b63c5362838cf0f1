// Peer admission: the trust store made from the masthead's signers, and the test of a peer's
// client certificate against it.
#include "agent/webserver/client/ClientHttpServer.h"

#include "agent/crypto/names/NameComparison.h"
#include "agent/crypto/revocations/ComputerIndirectRevocation.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

// Action-site mastheads, production (2) and evaluation (4).
constexpr std::uint32_t cActionSiteMastheads = 6;

} // namespace

// The masthead's body is discarded; only the signatures matter here. Each signer's certificates go
// both into the store, which decides what is trusted, and into a stack that later helps to build a
// peer's chain. An exception from the reading leaves no server behind.
ClientHttpServer::ClientHttpServer(const FileLocation& masthead,
                                   const HTTPServerConfiguration& configuration,
                                   const HTTPPlugInRegistry& plugIns,
                                   UnixPlatform::Event& stopEvent, const ServerSockets* sockets)
    : HTTPServer(configuration, plugIns, stopEvent, sockets), m_trustStore(NewX509_STORE()),
      m_mastheadCertificates(CreateX509Stack()) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    MastheadSignaturePolicy policy;
    SignatureSet signatures;
    IgnoredMastheadBody body;
    ReadMasthead(masthead, maker(headers, 2), body, signatures,
                 policy(headers, MastheadTypeSet(cActionSiteMastheads)));
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        stack_st_X509* chain = signatures.AuthorizedSigner(i);
        for (X509* certificate :
             {RootCertificate(chain), RegistrarCertificate(chain), OwnerCertificate(chain)}) {
            // A signer's chain need not yield all three certificates; the missing ones come back
            // null and are passed over.
            if (!certificate) continue;
            AddToX509_STOREIfNecessary(m_trustStore.Get(), certificate);
            PushX509(m_mastheadCertificates, certificate);
        }
    }
    // Both hooks are set on the store before any request is served, and each verification context
    // made from it takes them over. Ignoring time errors is why an expired or not yet valid peer
    // certificate can still be admitted.
    SetVerifyCallback(m_trustStore.Get(), &IgnoreTimeErrorsWhenVerifying);
    Crypto().X509_STORE_set_check_issued(m_trustStore.Get(), &ZEL_check_issued);
}

// TLS is tested first, so a plain connection is refused without a verdict being stored. The
// plug-in plays no part in the decision.
RequestAllowedErrorCode
ClientHttpServer::AllowRequest(const std::shared_ptr<HTTPRequestParameters>& request, HTTPPlugIn*) {
    ConnectedSocket& socket = request->socket;
    if (!socket.HasTLS()) return RequestNotSecure;
    if (socket.clientCertificateState == ConnectedSocket::NotChecked)
        socket.clientCertificateState =
            IsValidCertificate(socket) ? ConnectedSocket::Valid : ConnectedSocket::Invalid;
    return socket.clientCertificateState == ConnectedSocket::Valid ? RequestAllowed
                                                                   : RequestForbidden;
}

bool ClientHttpServer::IsValidCertificate(const ConnectedSocket& socket) const {
    const AutoX509 certificate = socket.GetClientCertificate();
    if (!certificate.Get()) return false;
    X509RevocationStore& revocations = X509RevocationStore::The();
    // With no lists held, both revocation steps are skipped and a verified chain is enough.
    const bool haveRevocations = revocations.WrittenSizeBound() != 0 && !revocations.IsEmpty();
    if (haveRevocations && IsComputerIndirectlyRevoked(certificate.Get(), m_trustStore.Get()))
        return false;
    // Certificates sent by the peer serve only as links for building the chain; trust still has to
    // come from the store.
    const AutoX509Stack untrusted =
        Merge(m_mastheadCertificates.Get(), socket.GetClientCertificateChain());
    AutoX509_STORE_CTX context(m_trustStore.Get(), certificate.Get(), untrusted.Get());
    // The result is 1 for a good chain, 0 for a bad one and may be negative when the check itself
    // failed, so both latter cases refuse the peer.
    if (Crypto().X509_verify_cert(context.Get()) <= 0) return false;
    if (!haveRevocations) return true;
    // The deployment's own revocation lists are consulted on the verified chain as well.
    const AutoX509Stack chain(Crypto().X509_STORE_CTX_get1_chain(context.Get()));
    return !IsRevoked(chain.Get(), revocations);
}
