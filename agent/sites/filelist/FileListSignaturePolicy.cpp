// The file-list signature policy: trust anchors from the masthead, chain building with the
// system's issuer look-up, the signer-attribute checks and the standing checks.
#include "agent/sites/filelist/FileListSignaturePolicy.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

// Accepts or refuses the signer of a file list by measuring it against a masthead's signatures.
// SetKeys comes first: it refills the trusted store and keeps a pointer to the signature set. The
// chain builder then works from that store, and the chain it returns is of the kind
// CheckAuthorization receives in its parameter, which is compared with the same signature set and
// then judged by length, serial and type. Refusal is by exception; a check that returns has
// accepted. After ClearKeys the policy refuses everyone until SetKeys is called again.
constexpr int purposeSMIMESigning = 4;

// The view points into the caller's string, which must stay alive and unchanged while the view is
// used.
UStringRef<UTF8> TextOf(const std::string& text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

} // namespace

FileListSignaturePolicy::FileListSignaturePolicy(bool actionSite, unsigned long operatorSerial,
                                                 bool operatorSite, bool checkActionAuthorization,
                                                 std::string intendedSite)
    : actionSite_(actionSite), operatorSite_(actionSite && operatorSite),
      operatorSerial_(actionSite ? operatorSerial : 0),
      checkActionAuthorization_(checkActionAuthorization), intendedSite_(std::move(intendedSite)) {}

void FileListSignaturePolicy::SetKeys(const PKCS7SignatureSet& keys) {
    // Clearing first makes a second call replace the anchors; otherwise signers under the previous
    // masthead would stay trusted.
    ClearTrustedCertificates();
    keys_ = &keys;
    for (unsigned long i = 0; i < keys.AuthorizedSignerCount(); ++i) {
        stack_st_X509* chain = keys.AuthorizedSigner(i);
        // A chain shorter than root, registrar and owner gives what it has.
        for (X509* anchor :
             {RootCertificate(chain), RegistrarCertificate(chain), OwnerCertificate(chain)})
            if (anchor) AddTrustedCertificate(anchor);
    }
    IgnoreTimeErrors();
    if (!actionSite_ || !Has1024ActionSiteMastheadSignatureOnly(keys)) return;
    // A built-in certificate that yields null is passed over, so the masthead's own anchors still
    // stand without it.
    for (const AutoX509& builtIn : {ActionSiteRegistrar4096Certificate(), Tarnel4096Certificate()})
        if (builtIn.Get()) AddTrustedCertificate(builtIn.Get());
}

void FileListSignaturePolicy::ClearKeys() {
    keys_ = nullptr;
    ClearTrustedCertificates();
}

bool FileListSignaturePolicy::Has1024ActionSiteMastheadSignatureOnly(
    const PKCS7SignatureSet& keys) {
    // With no signer or with two the answer is false, so signer 0 is read only when it exists.
    if (keys.AuthorizedSignerCount() != 1) return false;
    X509* registrar = RegistrarCertificate(keys.AuthorizedSigner(0));
    const AutoX509 legacy = ActionSiteRegistrarCertificate();
    // Both pointers are tested before X509_cmp, which returns 0 for equal certificates.
    return registrar && legacy.Get() && Crypto().X509_cmp(registrar, legacy.Get()) == 0;
}

AutoX509Stack FileListSignaturePolicy::BuildCertificateChain(X509_STORE* trusted,
                                                             const X509Signer& signer) const {
    return BuildVerifiedChain(trusted, signer.certificate, signer.certificates,
                              purposeSMIMESigning);
}

void FileListSignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const {
    if (checkActionAuthorization_) CheckZELActionAuthorization(signerInfo, false);
    if (!intendedSite_.empty()) CheckZELIntendedSite(signerInfo, TextOf(intendedSite_), false);
}

void FileListSignaturePolicy::CheckAuthorization(
    const PKCS7SignaturePolicyParameter& parameter) const {
    RegisterExceptionCopier<NoMastheadSignatureAvailable>();
    RegisterExceptionCopier<FileListSignatureAuthorizationDenied>();
    if (!keys_) throw NoMastheadSignatureAvailable();
    CheckCertificateAuthorizedToPublish(*keys_, parameter.chain);
    if (!actionSite_) return;
    // A chain of exactly three, such as owner, registrar and root, is accepted before serial or
    // type is looked at. A chain of four, with a signer below the owner, goes on to the checks
    // that follow.
    if (X509StackCount(parameter.chain) == 3) return;
    X509* signer = X509StackAt(parameter.chain, 0);
    const long serial = SerialNumber(signer);
    // The sign is tested before the cast because a serial of -1 would turn into a huge unsigned
    // number. It also means that an operator serial of 0 matches nobody.
    if (operatorSite_ && serial > 0 && static_cast<unsigned long>(serial) == operatorSerial_)
        return;
    if (IsAdministrator(signer)) return;
    throw FileListSignatureAuthorizationDenied();
}
