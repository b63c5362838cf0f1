// A2ACertificateTrust: the handshake's trust checks. The companion's chain ends in its product
// certificate ("Client Product Certificate: <product id>") or in a client-id certificate
// ("Client ID: <client id>") above it; the last certificate is verified against the trusted
// store (validity dates ignored) and the revocation store, the identities are compared with the
// request's, and the request's signature is checked with the certificate's RSA key. The answer
// carries a fresh session key encrypted for that key, the agent's signature (none without a
// private key) and the agent's chain.
//
// The signatures use PKCS#1 v1.5 over a DigestInfo whose algorithm is the object 2.5.8.1.1:
// the crypto library no longer signs or verifies for that object, so the DigestInfo is built
// here and the raw RSA operations sign and recover it; the bytes are those the companion expects.
#pragma once

#include "agent/net/a2a/A2AThread.h"

#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the trust is checked against. Every pointer may be null.
struct A2ATrustMaterial {
    X509_STORE* store = nullptr;
    EVP_PKEY* privateKey = nullptr;
    // The built-in root, offered as an untrusted certificate of every chain.
    X509* root = nullptr;
    // PEM text of the agent's chain, appended to the answer.
    std::string certChain;
};

// Where the material comes from: reloaded at the start of every handshake by the layer that owns
// the masthead and the key storage.
class A2ATrustMaterialSource {
public:
    virtual ~A2ATrustMaterialSource() = default;
    virtual const A2ATrustMaterial& Reload(const std::function<void(const std::string&)>& log) = 0;
};

// The DER DigestInfo of `data` under the object 2.5.8.1.1 with NULL parameters.
std::vector<std::uint8_t> A2ADigestInfo(const std::uint8_t* data, std::size_t size);
// PKCS#1 v1.5 signature of A2ADigestInfo(data); empty when the key refuses.
std::vector<std::uint8_t> A2ASign(EVP_PKEY* key, const std::vector<std::uint8_t>& data);
// True when `signature` recovers to exactly A2ADigestInfo(data) under `key`.
bool A2AVerify(EVP_PKEY* key, const std::uint8_t* data, std::size_t size,
               const std::vector<std::uint8_t>& signature);

class A2ACertificateTrust : public A2ATrust {
public:
    explicit A2ACertificateTrust(A2ATrustMaterialSource& source) : source_(source) {}
    bool Answer(const A2AHandshakeRequest& request, A2AMessageBuffer& response,
                std::vector<std::uint8_t>& sessionKey,
                const std::function<void(const std::string&)>& log) override;

private:
    A2ATrustMaterialSource& source_;
};
