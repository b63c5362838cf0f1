// The masthead-derived key and its "+ZEL+" texts.
#include "agent/secrets/MastheadDerivedKeysEncryptor.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/encodings/WholeFiles.h"

#include <cstring>
#include <string_view>

namespace secrets {

namespace {

constexpr int commonNameNID = 13;
constexpr std::size_t prefixSize = sizeof(base64EncryptionPrefix) - 1;
// The masthead version the header reader is told it supports.
constexpr std::uint32_t supportedMastheadVersion = 2;

std::string Base64Of(const std::string& text) {
    return Base64Encode(ConstData(std::string_view(text)));
}

std::string Take(std::string& text) {
    std::string taken;
    taken.swap(text);
    return taken;
}

} // namespace

std::mutex MastheadDerivedKeysEncryptor::m_lock;

MastheadDerivedKeysEncryptor& MastheadDerivedKeysEncryptor::The(const std::string& mastheadText) {
    // A first call whose masthead fails leaves no instance; the next call tries again.
    static MastheadDerivedKeysEncryptor instance(mastheadText);
    return instance;
}

MastheadDerivedKeysEncryptor& MastheadDerivedKeysEncryptor::The(const FileLocation& mastheadFile) {
    return The(ReadFileIntoRawString(mastheadFile));
}

MastheadDerivedKeysEncryptor::MastheadDerivedKeysEncryptor(const std::string& mastheadText)
    : SystemDerivedKeyEncryptor(Deferred{}) {
    const std::string salt = GetSalt(mastheadText);
    const std::string keyBase = GetKeyBase(mastheadText);
    const std::string ivBase = GetIVBase(mastheadText);
    CreateSystemDerivedKey(salt, keyBase, ivBase);
    inputsRead_ = false;
}

std::string MastheadDerivedKeysEncryptor::GetSalt(const std::string& mastheadText) {
    initialize(mastheadText);
    return Take(salt_);
}

std::string MastheadDerivedKeysEncryptor::GetKeyBase(const std::string& mastheadText) {
    initialize(mastheadText);
    return Take(keyBase_);
}

std::string MastheadDerivedKeysEncryptor::GetIVBase(const std::string& mastheadText) {
    initialize(mastheadText);
    return Take(ivBase_);
}

void MastheadDerivedKeysEncryptor::initialize(const std::string& mastheadText) {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (inputsRead_) return;
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    IgnoredMastheadBody body;
    SignatureSet signatures;
    MastheadSignaturePolicy policy;
    const MastheadTypeSet everyKind(MastheadTypeSet::enterpriseSite | MastheadTypeSet::actionSite |
                                    MastheadTypeSet::consumer);
    ReadMasthead(mastheadText, maker(headers, supportedMastheadVersion), body, signatures,
                 policy(headers, everyKind));
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        X509* owner = OwnerCertificate(signatures.AuthorizedSigner(i));
        if (IssuerCommonName(owner) != encryptionCertificateIssuer) continue;
        const AutoEVP_PKEY key = GetPublicKey(owner);
        keyBase_ = Base64Of(PEMWritePublicKeyString(key.Get()));
        break;
    }
    if (keyBase_.empty()) throw NoOwnerCertificatePublicKey();
    salt_ = Base64Of(headers.registrationURL);
    ivBase_ = Base64Of(headers.gatherURL);
    inputsRead_ = true;
}

std::string MastheadDerivedKeysEncryptor::EncryptUString(const std::string& text) const {
    return base64EncryptionPrefix + SystemDerivedKeyEncryptor::EncryptUString(text, keyAndIV_);
}

std::string MastheadDerivedKeysEncryptor::DecryptUString(const std::string& text) const {
    if (!IsUStringEncrypted(text)) throw NotEncryptedWithMastheadDerivedKeys();
    return SystemDerivedKeyEncryptor::DecryptUString(text.substr(prefixSize), keyAndIV_);
}

bool MastheadDerivedKeysEncryptor::IsUStringEncrypted(const std::string& text) {
    return text.compare(0, prefixSize, base64EncryptionPrefix) == 0;
}

std::string MastheadDerivedKeysEncryptor::IssuerCommonName(X509* certificate) {
    if (certificate == nullptr) return {};
    const ConstData name =
        FirstNameEntry(Crypto().X509_get_issuer_name(certificate), commonNameNID);
    return std::string(reinterpret_cast<const char*>(name.begin()), name.Size());
}

} // namespace secrets
