// The companion handshake's trust material, built from the action masthead and the key storage.
#include "agent/client/AgentA2ATrust.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/encodings/WholeFiles.h"

#include <exception>
#include <utility>

namespace {

// The masthead version the header reader is told it supports.
constexpr std::uint32_t supportedMastheadVersion = 2;

std::string CommonNameText(X509* certificate) {
    const ConstData name = CommonName(certificate);
    return std::string(reinterpret_cast<const char*>(name.Start()), name.Size());
}

// The masthead's signature set, its signers authorised.
void ReadMastheadSigners(const FileLocation& masthead, SignatureSet& signatures) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    IgnoredMastheadBody body;
    MastheadSignaturePolicy policy;
    const MastheadTypeSet everyKind(MastheadTypeSet::enterpriseSite | MastheadTypeSet::actionSite |
                                    MastheadTypeSet::consumer);
    ReadMasthead(masthead, maker(headers, supportedMastheadVersion), body, signatures,
                 policy(headers, everyKind));
}

} // namespace

AutoX509_STORE Prepare4096RootedTrustedCerts(const FileLocation& masthead,
                                             const FileLocation& clientCertificate,
                                             const FileLocation& clientCACertificate,
                                             std::string& certChain, const A2ATrustLog& log) {
    try {
        AutoX509_STORE store = NewX509_STORE();
        SetVerifyCallback(store.Get(), IgnoreTimeErrorsWhenVerifying);
        SignatureSet signatures;
        ReadMastheadSigners(masthead, signatures);
        const AutoX509 builtInRoot = Tarnel4096Certificate();
        std::string chainText;
        bool matched = false;
        for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
            stack_st_X509* chain = signatures.AuthorizedSigner(i);
            X509* root = RootCertificate(chain);
            if (root == nullptr || builtInRoot.Get() == nullptr ||
                Crypto().X509_cmp(root, builtInRoot.Get()) != 0)
                continue;
            for (X509* anchor : {root, RegistrarCertificate(chain), OwnerCertificate(chain)})
                if (anchor != nullptr) AddToX509_STOREIfNecessary(store.Get(), anchor);
            chainText = ReadFileIntoRawString(clientCertificate) +
                        ReadFileIntoRawString(clientCACertificate);
            const int count = X509StackCount(chain);
            for (int at = 0; at + 1 < count; ++at) {
                X509* certificate = X509StackAt(chain, at);
                if (log) log("A2AThread: Adding cert to chain; CN=" + CommonNameText(certificate));
                chainText += PEMWriteX509String(certificate);
            }
            matched = true;
        }
        if (matched) certChain = std::move(chainText);
        return store;
    } catch (const std::exception&) {
        Crypto().ERR_clear_error();
        AutoX509_STORE empty = NewX509_STORE();
        SetVerifyCallback(empty.Get(), IgnoreTimeErrorsWhenVerifying);
        return empty;
    }
}

void AgentA2ATrustSource::SetLocations(const FileLocation& masthead,
                                       const FileLocation& keyStorage) {
    const std::lock_guard<std::mutex> hold(lock_);
    masthead_ = masthead;
    keyStorage_ = keyStorage;
    located_ = true;
}

const A2ATrustMaterial& AgentA2ATrustSource::Reload(const A2ATrustLog& log) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (root_.Get() == nullptr) root_ = Tarnel4096Certificate();
    material_.root = root_.Get();
    // Without its locations nothing is read (an empty location would name the current folder).
    if (!located_) {
        if (log) log("A2AThread: Failed to set up trusted certificate store");
        return material_;
    }
    try {
        const FileLocation& folder = keyStorage_;
        std::string chain = material_.certChain;
        AutoX509_STORE store = Prepare4096RootedTrustedCerts(
            masthead_, folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE),
            folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE), chain, log);
        store_ = std::move(store);
        material_.store = store_.Get();
        material_.certChain = std::move(chain);
    } catch (const std::exception&) {
        if (log) log("A2AThread: Failed to set up trusted certificate store");
        return material_;
    }
    try {
        privateKey_ =
            ReadSecurePrivateKey(keyStorage_.Child(cRESERVED_CLIENT_KEYSTORAGE_KEY), true);
        material_.privateKey = privateKey_.Get();
    } catch (const std::exception&) {
        Crypto().ERR_clear_error();
        if (log)
            log("A2AThread: Failed to read private key from " +
                UTF8ToStd(cRESERVED_CLIENT_KEYSTORAGE_KEY));
    }
    return material_;
}
