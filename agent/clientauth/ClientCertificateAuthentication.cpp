// The held client credentials: loading and checking them, the stores of trusted certificates
// made from the masthead, the copies handed to requests, and the registration's questions.
#include "agent/clientauth/ClientCertificateAuthentication.h"

#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "foundation/formats/hashing/SignedHash.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <limits>
#include <vector>

namespace {

constexpr int anyPurpose = 7;

FileLocation InStorage(const FileLocation& keyStorage, const UStringRef<UTF8>& name) {
    return keyStorage.Child(name);
}

// The signers' root, registrar and owner certificates (those under `root` only, when given).
AutoX509_STORE TrustedStoreOf(const FileLocation& masthead, X509* root) {
    AutoX509_STORE store = NewX509_STORE();
    SetVerifyCallback(store.Get(), IgnoreTimeErrorsWhenVerifying);
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    IgnoredMastheadBody body;
    SignatureSet signatures;
    MastheadSignaturePolicy policy;
    ReadMasthead(masthead, maker(headers, 2), body, signatures,
                 policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        stack_st_X509* chain = signatures.AuthorizedSigner(i);
        X509* signerRoot = RootCertificate(chain);
        if (root && (!signerRoot || Crypto().X509_cmp(signerRoot, root) != 0)) continue;
        for (X509* certificate : {signerRoot, RegistrarCertificate(chain), OwnerCertificate(chain)})
            if (certificate) AddToX509_STOREIfNecessary(store.Get(), certificate);
    }
    return store;
}

AutoX509Stack StackOf(X509* certificate) {
    AutoX509Stack stack = CreateX509Stack();
    PushX509(stack, certificate);
    return stack;
}

std::string LowerHex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace

ClientCertificateAuthentication& ClientCertificateAuthentication::The() {
    // Never destroyed: the crypto library that would free the credentials may be gone when the
    // process exits.
    static auto* instance = new ClientCertificateAuthentication;
    return *instance;
}

ClientAuthenticationCredentials
ClientCertificateAuthentication::GetClientAuthenticationCredentials() {
    RequireMainThread();
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    ClientAuthenticationCredentials credentials = ExchangeCredentials(true, false);
    const bool required = services.AuthenticationRequired();
    credentials.forceHttps = required || services.ForceHttpsOnRelay();
    credentials.checkServer = credentials.forceHttps;
    credentials.authenticationRequired = required;
    return credentials;
}

ClientAuthenticationCredentials
ClientCertificateAuthentication::ExchangeCredentials(bool withClientCertificate,
                                                     bool requireAuthenticatedRelay) {
    ClientAuthenticationCredentials credentials;
    if (withClientCertificate) {
        credentials.privateKey = DuplicatePrivateKey(clientPrivateKey.Get());
        credentials.certificate = DuplicateX509(clientCertificate.Get());
        credentials.caCertificate = DuplicateX509(clientCACertificate.Get());
    }
    if (trustedCertificates.Get())
        credentials.trustedStore = DuplicateX509_STORE(trustedCertificates.Get());
    credentials.forceHttps = true;
    credentials.authenticationRequired = requireAuthenticatedRelay;
    credentials.checkServer = withClientCertificate;
    credentials.serverRecognised = false;
    return credentials;
}

bool ClientCertificateAuthentication::HaveAuthenticationCertificate() {
    RequireMainThread();
    return clientPrivateKey.Get() != nullptr && clientCertificate.Get() != nullptr;
}

AutoX509 ClientCertificateAuthentication::GetAuthenticationCertificate() {
    return clientCertificate.Get() ? DuplicateX509(clientCertificate.Get()) : CreateX509();
}

std::string ClientCertificateAuthentication::SignEndpointData(std::string_view data) {
    if (!HaveAuthenticationCertificate()) return {};
    std::vector<unsigned char> signature(MaximumSignedHashSize(clientPrivateKey.Get()));
    Buffer out(Data(signature.data(), signature.size()));
    MakeSignedHash(out, ConstData(data), Crypto().EVP_sha256(), clientPrivateKey.Get());
    return LowerHex(signature.data(), static_cast<std::size_t>(out.Cursor() - signature.data()));
}

TimeInterval ClientCertificateAuthentication::ClientCertValidityPeriod() {
    if (!clientCertificate.Get()) return TimeInterval(0);
    return CertificateValidityInterval(clientCertificate.Get());
}

Instant ClientCertificateAuthentication::ClientCertNotAfter() {
    if (!clientCertificate.Get()) return Instant(std::numeric_limits<std::int64_t>::max());
    return NotAfter(clientCertificate.Get());
}

bool ClientCertificateAuthentication::ReadyForShaNextClientCert() {
    if (!clientCertificate.Get()) return false;
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    AutoX509_STORE store;
    AutoX509Stack untrusted;
    try {
        untrusted =
            StackOf(ReadX509File(InStorage(services.KeyStorage(),
                                           cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE))
                        .Get());
        store = Prepare4096RootedTrustedCerts(services.ActionMasthead());
    } catch (...) {
        return false;
    }
    if (Crypto().sk_num(Crypto().X509_STORE_get0_objects(store.Get())) <= 0) return false;
    try {
        BuildVerifiedChain(store.Get(), clientCertificate.Get(), untrusted.Get(), anyPurpose);
        return false;
    } catch (...) {
        return true;
    }
}

bool ClientCertificateAuthentication::ConfigurationChanged(bool clear) {
    const bool changed = configurationChanged;
    if (changed && clear) configurationChanged = false;
    return changed;
}

void ClientCertificateAuthentication::ResetClientAuthentication(const FileLocation& keyStorage) {
    RequireMainThread();
    clientPrivateKey = AutoEVP_PKEY();
    clientCertificate = AutoX509();
    clientCACertificate = AutoX509();
    trustedCertificates = AutoX509_STORE();
    configurationChanged = true;
    for (const UStringRef<UTF8>& name :
         {cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY,
          cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY, cRESERVED_CLIENT_KEYSTORAGE_KEY})
        ForceNonexistenceWithRetry(InStorage(keyStorage, name), ClientFileRetryLog::The());
}

bool ClientCertificateAuthentication::PrepareTrustedCerts(const FileLocation& masthead) {
    RequireMainThread();
    trustedCertificates = AutoX509_STORE();
    trustedCertificates = MakeTrustedCertsFromMasthead(masthead);
    return true;
}

AutoX509_STORE
ClientCertificateAuthentication::MakeTrustedCertsFromMasthead(const FileLocation& masthead) {
    RequireMainThread();
    return TrustedStoreOf(masthead, nullptr);
}

AutoX509_STORE
ClientCertificateAuthentication::Prepare4096RootedTrustedCerts(const FileLocation& masthead) {
    const AutoX509 root = Tarnel4096Certificate();
    if (!root.Get()) {
        AutoX509_STORE empty = NewX509_STORE();
        SetVerifyCallback(empty.Get(), IgnoreTimeErrorsWhenVerifying);
        return empty;
    }
    return TrustedStoreOf(masthead, root.Get());
}

AutoEVP_PKEY ClientCertificateAuthentication::ReadClientPrivateKey(const FileLocation& file) {
    return ReadSecurePrivateKey(file, true);
}

void ClientCertificateAuthentication::TestAndSetClientAuthentication(
    std::uint64_t& computerId, const FileLocation& masthead, const FileLocation& keyStorage,
    const CredentialsCallback& callback) {
    RequireMainThread();
    const AutoX509 certificate =
        ReadX509File(InStorage(keyStorage, cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE));
    const std::uint64_t named =
        ConstDataToUint64(FirstNameWithHead(certificate.Get(), ConstData("ComputerID:")));
    if (computerId == 0 && named != 0)
        computerId = named;
    else if (named == 0 || named != computerId)
        throw IncorrectComputerId();
    const AutoEVP_PKEY key =
        ReadClientPrivateKey(InStorage(keyStorage, cRESERVED_CLIENT_KEYSTORAGE_KEY));
    if (!CertificateMatchesPrivateKey(certificate.Get(), key.Get())) throw IncorrectPrivateKey();
    const AutoX509 authority =
        ReadX509File(InStorage(keyStorage, cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE));
    const AutoX509Stack untrusted = StackOf(authority.Get());
    AutoX509_STORE store = MakeTrustedCertsFromMasthead(masthead);
    BuildVerifiedChain(store.Get(), certificate.Get(), untrusted.Get(), anyPurpose);
    if (!callback) return;
    callback(key.Get(), certificate.Get(), authority.Get());
    trustedCertificates = std::move(store);
}

void ClientCertificateAuthentication::TestAndSetClientAuthentication(
    std::uint64_t computerId, const FileLocation& masthead, const FileLocation& keyStorage) {
    TestAndSetClientAuthentication(computerId, masthead, keyStorage, nullptr);
}

void ClientCertificateAuthentication::SetupForClientAuthentication(std::uint64_t computerId,
                                                                   const FileLocation& masthead,
                                                                   const FileLocation& keyStorage) {
    try {
        TestAndSetClientAuthentication(computerId, masthead, keyStorage,
                                       [this](EVP_PKEY* key, X509* certificate, X509* authority) {
                                           SetClientKeyAndCert(key, certificate, authority);
                                       });
    } catch (...) {
        // A trusted store for checking relays all the same; a failure here replaces the first.
        PrepareTrustedCerts(masthead);
        throw;
    }
}

bool ClientCertificateAuthentication::TestClientAuthentication(std::uint64_t& computerId,
                                                               const FileLocation& masthead,
                                                               const FileLocation& keyStorage) {
    try {
        TestAndSetClientAuthentication(computerId, masthead, keyStorage, nullptr);
        return true;
    } catch (...) {
        return false;
    }
}

void ClientCertificateAuthentication::SetClientKeyAndCert(EVP_PKEY* key, X509* certificate,
                                                          X509* caCertificate) {
    TakeCredentials(key, certificate, caCertificate);
    configurationChanged = true;
}

void ClientCertificateAuthentication::TakeCredentials(EVP_PKEY* key, X509* certificate,
                                                      X509* caCertificate) {
    AutoEVP_PKEY keyCopy = DuplicatePrivateKey(key);
    AutoX509 certificateCopy = DuplicateX509(certificate);
    AutoX509 authorityCopy = DuplicateX509(caCertificate);
    clientPrivateKey = std::move(keyCopy);
    clientCertificate = std::move(certificateCopy);
    clientCACertificate = std::move(authorityCopy);
}
