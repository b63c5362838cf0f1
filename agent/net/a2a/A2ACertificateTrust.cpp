/*
 * Decides whether a companion's handshake is accepted and, if so, builds the answer's payload.
 * Control runs through one method as a chain of checks, each of which logs its reason and returns
 * false: read the certificates, verify the last one, compare the identities, then check the
 * request's signature. Only then is a session key made, encrypted with the companion's key and,
 * when there is a private key, covered by a signature. The signing and verifying functions share
 * one DigestInfo builder, so both directions use the same byte layout. Crypto library calls go
 * through `Crypto()`, and failure paths mostly clear its error queue so that old errors do not
 * colour later messages.
 */
#include "agent/net/a2a/A2ACertificateTrust.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/names/NameComparison.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::function<void(const std::string&)>;

constexpr char clientIdPrefix[] = "Client ID:";
constexpr char productPrefix[] = "Client Product Certificate:";
// The sizes leave out the terminating NUL. An id is everything after the colon, so a space there
// would count as part of the id.
constexpr std::size_t clientIdPrefixSize = sizeof clientIdPrefix - 1;
constexpr std::size_t productPrefixSize = sizeof productPrefix - 1;

// Writes a DER length. Below 128 it is one byte: 32 becomes 0x20. Otherwise a first byte of 0x80
// plus the number of length bytes is followed by those bytes, most significant first: 300 becomes
// 0x82 0x01 0x2c.
void DerLength(std::vector<std::uint8_t>& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::vector<std::uint8_t> digits;
    for (; length != 0; length >>= 8)
        digits.insert(digits.begin(), static_cast<std::uint8_t>(length & 0xff));
    out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
}

std::string CommonNameOf(X509* certificate) {
    const ConstData name = CommonName(certificate);
    return std::string(reinterpret_cast<const char*>(name.Start()), name.Size());
}

// With `exact` the case must match; without it ASCII letters may differ in case. The bytes are
// made unsigned first because `tolower` is undefined for negative values other than EOF.
bool StartsWith(const std::string& text, const char* prefix, std::size_t size, bool exact) {
    if (text.size() < size) return false;
    if (exact) return text.compare(0, size, prefix) == 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The library's values behind its padding macro.
constexpr int pkcs1Padding = 1;
constexpr int rsaKeyType = 6;
constexpr int rsaPaddingControl = 0x1000 + 1;

// Lets the smart pointer release a context on every early return; the pointer does not call it for
// null.
struct ContextFree {
    void operator()(EVP_PKEY_CTX* context) const { Crypto().EVP_PKEY_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

// Returns false so that a caller can log and refuse in one statement. An empty `log` is allowed.
bool Fail(const Log& log, const std::string& text) {
    if (log) log(text);
    return false;
}

// The operation argument of -1 means any operation, so one helper serves signing, recovery and
// encryption. It must run after the matching init call. The control call reports failure as zero
// or a negative number, which is reduced to 0 here so that callers can compare with 1.
int UsePkcs1Padding(EVP_PKEY_CTX* context) {
    return Crypto().EVP_PKEY_CTX_ctrl(context, rsaKeyType, -1, rsaPaddingControl, pkcs1Padding,
                                      nullptr) > 0
               ? 1
               : 0;
}

// Takes the oldest queued error, then empties the queue. Without a reason text the numeric code is
// returned, which is "0" when nothing was queued.
std::string LastCryptoReason() {
    const unsigned long code = Crypto().ERR_peek_error();
    const char* reason = code == 0 ? nullptr : Crypto().ERR_reason_error_string(code);
    Crypto().ERR_clear_error();
    return reason != nullptr ? std::string(reason) : std::to_string(code);
}

// Verifies `target` with the remaining `chain` (and the built-in root) as untrusted
// certificates, then the verified chain against the revocation store.
bool VerifyTarget(const A2ATrustMaterial& material, X509* target, AutoX509Stack& chain,
                  const Log& log) {
    try {
        AutoX509Stack untrusted = CreateX509Stack();
        // An untrusted certificate can help to build the path but does not anchor it; trust still
        // has to come from the store.
        if (material.root != nullptr) PushX509(untrusted, material.root);
        PushX509(untrusted, chain.Get());
        // Both callbacks are set on the store itself, so they stay in force for later
        // verifications with it. They must be set before the context is initialised from the
        // store.
        Crypto().X509_STORE_set_check_issued(material.store, ZEL_check_issued);
        Crypto().X509_STORE_set_verify_cb(material.store, IgnoreTimeErrorsWhenVerifying);
        // Declared after `untrusted`, so it is destroyed first: the context refers to that stack
        // without owning it.
        std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> context(
            Crypto().X509_STORE_CTX_new(),
            [](X509_STORE_CTX* c) { Crypto().X509_STORE_CTX_free(c); });
        if (!context || Crypto().X509_STORE_CTX_init(context.get(), material.store, target,
                                                     untrusted.Get()) != 1)
            return Fail(log, "A2AThread: Certificate check failed");
        if (Crypto().X509_verify_cert(context.get()) != 1) {
            const int error = Crypto().X509_STORE_CTX_get_error(context.get());
            Crypto().ERR_clear_error();
            return Fail(log, std::string("A2AThread: Certificate verification failed: ") +
                                 Crypto().X509_verify_cert_error_string(error));
        }
        // The library hands out a new stack holding a reference to each certificate, so both the
        // certificates and the stack must be released.
        std::unique_ptr<stack_st_X509, void (*)(stack_st_X509*)> verified(
            Crypto().X509_STORE_CTX_get1_chain(context.get()), [](stack_st_X509* s) {
                Crypto().sk_pop_free(s, [](void* c) { Crypto().X509_free(static_cast<X509*>(c)); });
            });
        try {
            CheckRevocation(verified.get());
        } catch (const CertificateRevoked& error) {
            return Fail(log,
                        std::string("A2AThread: Certificate CRL check failed: ") + error.what());
        }
    } catch (const std::exception&) {
        Crypto().ERR_clear_error();
        return Fail(log, "A2AThread: Certificate check failed");
    }
    if (log) log("A2AThread: Certificate verification succeeded");
    return true;
}

} // namespace

// For 32 bytes of data the octet string takes 34 bytes, the outer content 10 + 34 = 44 (0x2c), and
// the result 46 bytes. The octet string is built first because the outer length depends on its
// size.
std::vector<std::uint8_t> A2ADigestInfo(const std::uint8_t* data, std::size_t size) {
    // SEQUENCE { SEQUENCE { OID 2.5.8.1.1, NULL }, OCTET STRING data }
    static const std::uint8_t algorithm[] = {0x30, 0x08, 0x06, 0x04, 0x55,
                                             0x08, 0x01, 0x01, 0x05, 0x00};
    std::vector<std::uint8_t> octets = {0x04};
    DerLength(octets, size);
    octets.insert(octets.end(), data, data + size);
    std::vector<std::uint8_t> out = {0x30};
    DerLength(out, sizeof algorithm + octets.size());
    out.insert(out.end(), algorithm, algorithm + sizeof algorithm);
    out.insert(out.end(), octets.begin(), octets.end());
    return out;
}

// The bytes are signed as given, without hashing: no digest is set on the context, so the padding
// goes straight around the DigestInfo. A failure leaves the library's error queue alone, which
// lets the caller report the reason.
std::vector<std::uint8_t> A2ASign(EVP_PKEY* key, const std::vector<std::uint8_t>& data) {
    const std::vector<std::uint8_t> info = A2ADigestInfo(data.data(), data.size());
    Context context(Crypto().EVP_PKEY_CTX_new(key, nullptr));
    std::size_t size = 0;
    // The call with a null output only asks for the largest signature size; the second call signs
    // and sets the real size, to which the vector is then cut.
    if (!context || Crypto().EVP_PKEY_sign_init(context.get()) != 1 ||
        UsePkcs1Padding(context.get()) != 1 ||
        Crypto().EVP_PKEY_sign(context.get(), nullptr, &size, info.data(), info.size()) != 1)
        return {};
    std::vector<std::uint8_t> signature(size);
    if (Crypto().EVP_PKEY_sign(context.get(), signature.data(), &size, info.data(), info.size()) !=
        1)
        return {};
    signature.resize(size);
    return signature;
}

// Recovers the signed bytes with the public key and compares them whole with a freshly built
// DigestInfo. Nothing is parsed, so a different algorithm, extra bytes or another length encoding
// all make the comparison fail.
bool A2AVerify(EVP_PKEY* key, const std::uint8_t* data, std::size_t size,
               const std::vector<std::uint8_t>& signature) {
    if (signature.empty()) return false;
    Context context(Crypto().EVP_PKEY_CTX_new(key, nullptr));
    std::size_t recoveredSize = 0;
    if (!context || Crypto().EVP_PKEY_verify_recover_init(context.get()) != 1 ||
        UsePkcs1Padding(context.get()) != 1 ||
        Crypto().EVP_PKEY_verify_recover(context.get(), nullptr, &recoveredSize, signature.data(),
                                         signature.size()) != 1) {
        Crypto().ERR_clear_error();
        return false;
    }
    std::vector<std::uint8_t> recovered(recoveredSize);
    if (Crypto().EVP_PKEY_verify_recover(context.get(), recovered.data(), &recoveredSize,
                                         signature.data(), signature.size()) != 1) {
        Crypto().ERR_clear_error();
        return false;
    }
    recovered.resize(recoveredSize);
    return recovered == A2ADigestInfo(data, size);
}

// On success `response` has gained, in order, a 16-bit length and the encrypted session key, a
// 16-bit length and the signature, and the agent's chain. A late failure can leave part of this in
// `response`, so its content counts only when the answer is true.
bool A2ACertificateTrust::Answer(const A2AHandshakeRequest& request, A2AMessageBuffer& response,
                                 std::vector<std::uint8_t>& sessionKey, const Log& log) {
    // Must come first: the store, root, private key and chain used below all come from this
    // reload.
    const A2ATrustMaterial& material = source_.Reload(log);
    if (material.store == nullptr) return Fail(log, "A2AThread: no cert store");
    if (request.chain.empty()) return Fail(log, "A2AThread: invalid BIO length");
    if (log) log("A2AThread: create BIO len " + std::to_string(request.chain.size()));
    // The BIO reads straight from the request's bytes without copying them, so the request must
    // stay alive while it is in use.
    std::unique_ptr<BIO, int (*)(BIO*)> bio(
        Crypto().BIO_new_mem_buf(request.chain.data(), static_cast<int>(request.chain.size())),
        [](BIO* b) { return Crypto().BIO_free(b); });
    if (!bio) return Fail(log, "A2AThread: invalid BIO length");
    if (log) log("A2AThread: Loading cert chain from handshake msg...");
    AutoX509Stack chain;
    try {
        chain = PEMReadOneOrMoreX509(bio.get());
    } catch (const std::exception&) {
        Crypto().ERR_clear_error();
        return Fail(log, "A2AThread: Invalid Certificate");
    }
    for (int i = 0; i < X509StackCount(chain.Get()); ++i)
        if (log)
            log("A2AThread:     cert " + std::to_string(i) +
                ": CN=" + CommonNameOf(X509StackAt(chain.Get(), i)));
    // Has to precede the pop below, which needs at least one certificate.
    if (X509StackCount(chain.Get()) == 0) return Fail(log, "A2AThread: Invalid Certificate");

    // Popping takes the last certificate off the stack, so `chain` then holds only those before
    // it. From [A, product, client id] the target is the client id certificate and the new last
    // entry, index 1, is the product certificate.
    AutoX509 target = PopX509(chain);
    const std::string targetName = CommonNameOf(target.Get());
    // Both pointers are borrowed from `target` or `chain` and must not be freed; those owners live
    // until the method returns.
    X509* clientIdCertificate = nullptr;
    X509* productCertificate = nullptr;
    if (StartsWith(targetName, clientIdPrefix, clientIdPrefixSize, true)) {
        clientIdCertificate = target.Get();
        const int count = X509StackCount(chain.Get());
        if (count > 0) productCertificate = X509StackAt(chain.Get(), count - 1);
        if (log) log("A2AThread: Cert to verify: CN=" + targetName + " (client ID)");
    } else if (StartsWith(targetName, productPrefix, productPrefixSize, true)) {
        productCertificate = target.Get();
        if (log) log("A2AThread: Cert to verify: CN=" + targetName + " (product)");
    } else {
        return Fail(log, "A2AThread: Invalid Certificate");
    }
    // Verification comes before the identity checks, the use of the key and the creation of a
    // session key, so a refused target costs none of that work.
    if (!VerifyTarget(material, target.Get(), chain, log)) return false;

    if (clientIdCertificate != nullptr) {
        const std::string name = CommonNameOf(clientIdCertificate);
        if (!StartsWith(name, clientIdPrefix, clientIdPrefixSize, false))
            return Fail(log, "A2AThread: No Client ID in client ID cert CN=" + Quoted(name));
        const std::string value = name.substr(clientIdPrefixSize);
        // The prefix may differ in case, but the id itself must match the request byte for byte.
        if (value != request.clientId)
            return Fail(log, "A2AThread: Client ID mismatch; supplied with " +
                                 Quoted(request.clientId) + " but cert has " + Quoted(value));
        if (log) log("A2AThread: Client ID matches");
    }
    // Reached with null when a client id certificate arrived alone, with no certificate before it.
    if (productCertificate == nullptr) return Fail(log, "A2AThread: No Product Certificate");
    const std::string product = CommonNameOf(productCertificate);
    // For a product certificate taken from the chain this is the first look at its name; when it
    // is the target, the stricter test above has already passed.
    if (!StartsWith(product, productPrefix, productPrefixSize, false))
        return Fail(log, "A2AThread: No Product ID in product cert CN=" + Quoted(product));
    const std::string productValue = product.substr(productPrefixSize);
    if (productValue != request.productId)
        return Fail(log, "A2AThread: Product ID mismatch; supplied with " +
                             Quoted(request.productId) + " but cert has " + Quoted(productValue));
    if (log) log("A2AThread: Product ID matches");

    // The library returns a new reference to the key, which has to be released here.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> ownedKey(
        Crypto().X509_get_pubkey(target.Get()), [](EVP_PKEY* k) { Crypto().EVP_PKEY_free(k); });
    EVP_PKEY* companionKey = ownedKey.get();
    if (companionKey == nullptr) {
        Crypto().ERR_clear_error();
        return Fail(log, "A2AThread: unable to extract public key from passed cert");
    }
    if (log) log("A2AThread: extracted public key from passed cert");
    // The padding control and the raw operations below are RSA ones, so other key types are turned
    // away first.
    if (Crypto().EVP_PKEY_id(companionKey) != rsaKeyType)
        return Fail(log, "A2AThread: key to RSA failed");
    if (log) log("A2AThread: key to RSA succeeded");

    // Ties the request to the holder of the target certificate's private key; a certificate alone
    // could be presented by anyone who has a copy.
    if (!A2AVerify(companionKey, request.signedBytes.data(), request.signedBytes.size(),
                   request.signature))
        return Fail(log, "A2AThread: data failed signature check, data len: " +
                             std::to_string(request.signedBytes.size()) +
                             ", sig_len: " + std::to_string(request.signature.size()));
    if (log) log("A2AThread: data is properly signed");

    std::vector<std::uint8_t> key;
    try {
        key = SecureRandomBytes(32);
    } catch (const DebuggableException&) {
        return Fail(log, "A2AThread: RAND_bytes() failure; unable to create session key");
    }
    if (log) log("A2AThread: session key created");
    const int modulus = Crypto().EVP_PKEY_size(companionKey);
    // The encrypted key is as long as the modulus, and its length must fit the 16-bit field
    // written below. A 2048-bit key gives 256 bytes.
    if (modulus < 1 || modulus > 32767) return Fail(log, "A2AThread: invalid session key length");
    Context encrypt(Crypto().EVP_PKEY_CTX_new(companionKey, nullptr));
    std::vector<std::uint8_t> sealed(static_cast<std::size_t>(modulus));
    // Goes in as the room available and comes back as the bytes written.
    std::size_t sealedSize = sealed.size();
    if (!encrypt || Crypto().EVP_PKEY_encrypt_init(encrypt.get()) != 1 ||
        UsePkcs1Padding(encrypt.get()) != 1 ||
        Crypto().EVP_PKEY_encrypt(encrypt.get(), sealed.data(), &sealedSize, key.data(),
                                  key.size()) != 1) {
        Crypto().ERR_clear_error();
        return Fail(log, "A2AThread: unable to encrypt session key");
    }
    sealed.resize(sealedSize);
    if (log) log("A2AThread: session key encrypted; key len " + std::to_string(sealedSize));
    response.AppendValue(static_cast<std::uint16_t>(sealedSize));
    response.Append(sealed.data(), sealed.size());

    std::vector<std::uint8_t> signature;
    if (material.privateKey != nullptr) {
        std::vector<std::uint8_t> digest(32);
        unsigned int digestSize = 0;
        // The digest covers the payload so far, that is the encrypted key and its length. It must
        // be taken before the signature and chain are appended, so neither of them is covered.
        // `A2ASign` then wraps these 32 bytes as its data.
        if (Crypto().EVP_Digest(response.Payload(), response.PayloadSize(), digest.data(),
                                &digestSize, Crypto().EVP_sha256(), nullptr) != 1)
            return Fail(log, "A2AThread: response signing failed: " + LastCryptoReason());
        digest.resize(digestSize);
        if (log)
            log("A2AThread: response msg digest created, digest length: " +
                std::to_string(digest.size()));
        signature = A2ASign(material.privateKey, digest);
        if (signature.empty())
            return Fail(log, "A2AThread: response signing failed: " + LastCryptoReason());
        char head[64];
        std::snprintf(head, sizeof head, "%x:%x:%x:%x...", signature[0], signature[1], signature[2],
                      signature[3]);
        if (log)
            log("A2AThread: response successfully signed, length: " +
                std::to_string(signature.size()) + ": " + head);
    } else if (log) {
        // Not a failure: the signature stays empty, a length of 0 is written and the handshake
        // goes on.
        log("A2AThread: no private key specified, can't sign response");
    }
    if (signature.size() >= 32768) return Fail(log, "A2AThread: invalid signature length");
    response.AppendValue(static_cast<std::uint16_t>(signature.size()));
    response.Append(signature.data(), signature.size());
    if (log) log("A2AThread: ZEL cert chain len = " + std::to_string(material.certChain.size()));
    // The chain has no length field and simply runs to the end of the message, so it has to be
    // appended last.
    response.Append(material.certChain.data(), material.certChain.size());
    if (log) log("A2AThread: rsp_len = " + std::to_string(response.Size()));
    // Handed over only when nothing can fail any more, so a refused handshake leaves the caller's
    // key as it was.
    sessionKey = std::move(key);
    return true;
}
