// The agent's trust material for the handshake of the local channel to the companion agent: the
// certificates of the action masthead's signers whose chains end in the built-in 4096-bit root
// (root, registrar and owner become the trusted store), the agent's own chain (its client
// certificate, its client CA certificate and the signer's chain below the root) and the agent's
// private key from its key storage. Rebuilt at the start of every handshake.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/net/a2a/A2ACertificateTrust.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <mutex>
#include <string>

using A2ATrustLog = std::function<void(const std::string&)>;

// A new trusted store (validity dates not enforced) holding the root, registrar and owner of
// every masthead signer whose chain ends in the built-in 4096-bit root; `certChain` becomes the
// two certificate files' PEM text followed by the PEM of each such chain's certificates below its
// root (the last matching signer's). Any error (an unreadable masthead or file) gives an empty
// store, which trusts no companion, and leaves `certChain` as it was.
AutoX509_STORE Prepare4096RootedTrustedCerts(const FileLocation& masthead,
                                             const FileLocation& clientCertificate,
                                             const FileLocation& clientCACertificate,
                                             std::string& certChain, const A2ATrustLog& log);

class AgentA2ATrustSource : public A2ATrustMaterialSource {
public:
    // Where the action masthead and the key storage folder are; set on the main thread before
    // the connection thread starts. Until then nothing is trusted.
    void SetLocations(const FileLocation& masthead, const FileLocation& keyStorage);
    // Rebuilds the store, then reads the private key; a step that fails keeps what it had
    // before and the reload stops there, with its reason logged.
    const A2ATrustMaterial& Reload(const A2ATrustLog& log) override;

private:
    std::mutex lock_;
    FileLocation masthead_;
    FileLocation keyStorage_;
    bool located_ = false;
    AutoX509_STORE store_;
    AutoEVP_PKEY privateKey_;
    AutoX509 root_;
    A2ATrustMaterial material_;
};
