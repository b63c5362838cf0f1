// Reading site facts from the subject entries of site certificates, and the positions of a site
// chain.
#include "agent/sites/masthead/SiteCertificates.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <algorithm>

namespace {

constexpr int nidNameAttribute = 173; // 2.5.4.41

X509* FromTheEnd(stack_st_X509* chain, int back) {
    const int count = chain ? X509StackCount(chain) : 0;
    return count >= back ? X509StackAt(chain, count - back) : nullptr;
}

// Whether an entry of type name begins with `head`; `value` takes what follows the head in the
// first that does.
bool FindNameWithHead(X509_NAME* name, ConstData head, ConstData& value) {
    if (!name) return false;
    const CryptoFunctions& crypto = Crypto();
    for (int index = crypto.X509_NAME_get_index_by_NID(name, nidNameAttribute, -1); index >= 0;
         index = crypto.X509_NAME_get_index_by_NID(name, nidNameAttribute, index)) {
        X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name, index);
        const ConstData bytes =
            entry ? AsConstData(crypto.X509_NAME_ENTRY_get_data(entry)) : ConstData();
        if (bytes.Size() >= head.Size() && std::equal(head.begin(), head.end(), bytes.begin())) {
            value = ConstData(bytes.begin() + head.Size(), bytes.end());
            return true;
        }
    }
    return false;
}

} // namespace

ConstData FirstNameWithHead(X509_NAME* name, ConstData head) {
    ConstData value;
    FindNameWithHead(name, head, value);
    return value;
}

ConstData FirstNameWithHead(X509* certificate, ConstData head) {
    if (!certificate) return ConstData();
    return FirstNameWithHead(Crypto().X509_get_subject_name(certificate), head);
}

ConstData GatherURL(X509* certificate) {
    return FirstNameWithHead(certificate, ConstData("GatherURL:"));
}

ConstData Server(X509* certificate) {
    return FirstNameWithHead(certificate, ConstData("Server:"));
}

ConstData SiteName(X509* certificate) {
    return FirstNameWithHead(certificate, ConstData("Sitename:"));
}

ConstData AdministratorType(X509* certificate) {
    return FirstNameWithHead(certificate, ConstData("Type:"));
}

bool IsAdministrator(X509* certificate) {
    ConstData type;
    if (!certificate ||
        !FindNameWithHead(Crypto().X509_get_subject_name(certificate), ConstData("Type:"), type))
        return true;
    const ConstData administrator("Administrator");
    return type.Size() == administrator.Size() &&
           std::equal(type.begin(), type.end(), administrator.begin());
}

X509* RootCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 1);
}

X509* RegistrarCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 2);
}

X509* OwnerCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 3);
}

bool SiteOwnersAreSimilar(X509* a, X509* b) {
    if (!a || !b) return false;
    if (Crypto().X509_cmp(a, b) == 0) return true;
    if (!SerialNumbersAreEqual(a, b) || !PublicKeysAreEqual(a, b)) return false;
    const ConstData first = GatherURL(a);
    const ConstData second = GatherURL(b);
    return first.Size() == second.Size() && std::equal(first.begin(), first.end(), second.begin());
}

bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain) {
    const int length = chain ? X509StackCount(chain) : 0;
    if (length < 3 || length > 4) return false;
    X509* owner = OwnerCertificate(chain);
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        X509* signerOwner = OwnerCertificate(signatures.AuthorizedSigner(i));
        if (signerOwner && SiteOwnersAreSimilar(signerOwner, owner)) return true;
    }
    return false;
}

void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures,
                                         stack_st_X509* chain) {
    RegisterExceptionCopier<CertificateNotAuthorizedToPublish>();
    if (!IsCertificateAuthorizedToPublish(signatures, chain))
        throw CertificateNotAuthorizedToPublish();
}
