// The encryption certificate of a masthead and the policy of its indirect revocation.
#include "agent/sites/masthead/EncryptionCertificate.h"

#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/names/NameComparison.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadPartLocator.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/encodings/WholeFiles.h"

#include <string>

namespace {

// Cuts the PEM encryption certificate out of a masthead and refuses it when an authorised indirect
// list withdraws it. Every loading function ends in LoadFrom, which has the masthead read first,
// because that step yields both the signatures and the byte range of the certificate's part. The
// signatures then feed a revocation policy, which the revocation store consults about the indirect
// lists it holds.
constexpr int anyPurpose = 7;
// The root, the registrar and the owner.
constexpr int ownerChainLength = 3;

AutoX509 LoadFrom(const ConstData& masthead, SignatureSet& signatures) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    MastheadPartSet parts;
    MastheadPartLocator locator;
    MastheadSignaturePolicy policy;
    ReadMasthead(UStringRef<UTF8>(masthead.begin(), masthead.end()), maker(headers, 2),
                 locator(parts), signatures,
                 policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    const MastheadPartSet::Range range = parts.encryptionCertificate;
    // An absent or empty part has start equal to end or beyond it. The last test keeps the slice
    // below within the masthead's bytes.
    if (range.start >= range.end || range.end > masthead.Size())
        throw NoEncryptionCertificateFound();
    // The copy lives until the function returns, so the bytes stay valid while the BIO is read.
    const std::string pem(reinterpret_cast<const char*>(masthead.begin()) + range.start,
                          range.end - range.start);
    AutoBIO bio = NewBIO(ConstData(std::string_view(pem)));
    AutoX509 certificate = PEMReadX509(bio.Get());
    VerifyEncryptionCertificate(certificate.Get(), signatures);
    return certificate;
}

} // namespace

EncryptionCertificateRevocationPolicy::EncryptionCertificateRevocationPolicy(
    const SignatureSet& mastheadSignatures)
    : store_(NewX509_STORE()), owners_(CreateX509Stack()) {
    SetVerifyCallback(store_.Get(), IgnoreTimeErrorsWhenVerifying);
    for (unsigned long i = 0; i < mastheadSignatures.AuthorizedSignerCount(); ++i) {
        stack_st_X509* chain = mastheadSignatures.AuthorizedSigner(i);
        X509* owner = OwnerCertificate(chain);
        // A chain may lack one of the three, which then comes back null and is left out.
        for (X509* certificate : {RootCertificate(chain), RegistrarCertificate(chain), owner})
            if (certificate) AddToX509_STOREIfNecessary(store_.Get(), certificate);
        if (owner) PushX509(owners_, owner);
    }
}

bool EncryptionCertificateRevocationPolicy::IndirectRevocationIsAuthorized(X509*,
                                                                           X509_CRL* list) const {
    // The candidates for the issuer come with the list itself, so being found among them proves
    // nothing yet; the chain built below must still end in the masthead's certificates.
    AutoX509Stack supporting = GetSupportingCertificates(list);
    if (X509StackCount(supporting.Get()) == 0) return false;
    X509* issuer = FindIssuingCertificate(list, supporting.Get());
    if (!issuer) return false;
    AutoX509Stack chain = BuildVerifiedChain(store_.Get(), issuer, supporting.Get(), anyPurpose);
    // Throws if a certificate of the chain is itself revoked, so a withdrawn owner cannot
    // authorise a list.
    CheckRevocation(chain.Get(), X509RevocationStore::The());
    // A list issued by the registrar would chain only to the root, which makes two certificates,
    // and is refused.
    if (X509StackCount(chain.Get()) != ownerChainLength) return false;
    // Owners are compared by subject name and not by certificate, so an owner certificate renewed
    // under the same name still counts.
    const X509_NAME* subject = Crypto().X509_get_subject_name(issuer);
    for (int i = 0; i < X509StackCount(owners_.Get()); ++i)
        if (ZEL_x509_name_cmp(subject,
                              Crypto().X509_get_subject_name(X509StackAt(owners_.Get(), i))) == 0)
            return true;
    return false;
}

void VerifyEncryptionCertificate(X509* certificate, const SignatureSet& mastheadSignatures,
                                 const X509RevocationStore& store) {
    // The policy is built afresh from the given signatures and lives only for this one check.
    const EncryptionCertificateRevocationPolicy policy(mastheadSignatures);
    store.CheckIndirectRevocation(certificate, policy);
}

AutoX509 LoadEncryptionCertificateAndSignatures(const UStringRef<UTF8>& masthead,
                                                SignatureSet& signatures) {
    return LoadFrom(ConstData(masthead.begin(), masthead.SizeInUnits()), signatures);
}

AutoX509 LoadEncryptionCertificateAndSignatures(const FileLocation& masthead,
                                                SignatureSet& signatures) {
    // LoadFrom gets a view of these bytes, so the string must live until it returns.
    const std::string bytes = ReadFileIntoRawString(masthead);
    return LoadFrom(ConstData(std::string_view(bytes)), signatures);
}

AutoX509 LoadEncryptionCertificate(const UStringRef<UTF8>& masthead) {
    // The signatures serve the revocation check and are dropped on return.
    SignatureSet signatures;
    return LoadEncryptionCertificateAndSignatures(masthead, signatures);
}

AutoX509 LoadEncryptionCertificate(const FileLocation& masthead) {
    SignatureSet signatures;
    return LoadEncryptionCertificateAndSignatures(masthead, signatures);
}
