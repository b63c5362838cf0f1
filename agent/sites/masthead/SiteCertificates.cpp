// Reading site facts from the subject entries of site certificates, and the positions of a site
// chain.
#include "agent/sites/masthead/SiteCertificates.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>

namespace {

constexpr int nidNameAttribute = 173; // 2.5.4.41

X509* FromTheEnd(stack_st_X509* chain, int back) {
    const int count = chain ? X509StackCount(chain) : 0;
    return count >= back ? X509StackAt(chain, count - back) : nullptr;
}

} // namespace

ConstData FirstNameWithHead(X509_NAME* name, ConstData head) {
    if (!name) return ConstData();
    const CryptoFunctions& crypto = Crypto();
    for (int index = crypto.X509_NAME_get_index_by_NID(name, nidNameAttribute, -1); index >= 0;
         index = crypto.X509_NAME_get_index_by_NID(name, nidNameAttribute, index)) {
        X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name, index);
        const ConstData value =
            entry ? AsConstData(crypto.X509_NAME_ENTRY_get_data(entry)) : ConstData();
        if (value.Size() >= head.Size() && std::equal(head.begin(), head.end(), value.begin()))
            return ConstData(value.begin() + head.Size(), value.end());
    }
    return ConstData();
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

X509* RootCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 1);
}

X509* RegistrarCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 2);
}

X509* OwnerCertificate(stack_st_X509* chain) {
    return FromTheEnd(chain, 3);
}
